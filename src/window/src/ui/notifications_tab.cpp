/*
 * Builds the Notifications settings tab: a `SettingsForm` over the notification rows, with a
 * warning area below it. Before the rows reach the form, the two sound rows get a custom `read`
 * and all three hooked rows get `afterStore` callbacks. Turning notifications on asks for
 * permission, and choosing a sound previews it. The warning's text comes from the notification
 * service's readiness. It is redrawn when `readinessChanged` fires, when the language changes, and
 * at construction; showing the tab asks the service for its readiness again.
 */
#include "notifications_tab.h"

#include "settings_form.h"

#include "app/app_info.h"
#include "app/settings_rows.h"
#include "core/localized_text.h"
#include "core/user_defaults.h"
#include "platform/desktop_notifications.h"
#include "platform/sound.h"
#include "terminal/terminal_notifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Window::Ui {

NotificationsTab::NotificationsTab(const AppServices &services, QWidget *parent)
    : QWidget(parent), m_notifications(services.notifications), m_sound(services.sound)
{
    // The list of offered sounds is read once, here. The rows and the `read` lambdas below both
    // use this copy.
    const QStringList sounds = Terminal::availableNotificationSounds();
    QList<App::SettingsRow> rows = App::notificationsTabRows(sounds);
    // A stored name that this desktop does not offer but that plays one it does shows
    // as that sound: the finished sound's default, "Glass", plays the theme's "complete"
    // and would otherwise leave its picker blank.
    for (App::SettingsRow *row : {&rows[4], &rows[5]}) {
        // Everything the lambda needs is captured by value or by pointer to the defaults, so it
        // does not depend on `rows` once they are moved into the form.
        row->read = [defaults = &services.defaults, key = row->key,
                     byDefault = row->defaultValue.toString(), sounds] {
            const QVariant stored = defaults->value(key);
            // An invalid stored value means nothing was stored, so the row's default is used.
            const QString name = stored.isValid() ? stored.toString() : byDefault;
            // "Default" and "None" are choices of their own, whatever they play.
            if (name == u"default" || name == u"none")
                return QVariant(name);
            const QString played = Terminal::notificationSoundName(name);
            // A name the desktop offers is kept as it is. A name whose played sound is not offered
            // is also kept as it is. Only an unoffered name that plays an offered sound is shown
            // as that sound.
            return QVariant(!sounds.contains(name) && sounds.contains(played) ? played : name);
        };
    }
    // Turning notifications on asks for permission; the readiness follows the answer.
    rows[0].afterStore = [this](const QVariant &on) {
        // Turning notifications off asks nothing. The answer is ignored here because the warning
        // follows `readinessChanged` instead.
        if (on.toBool() && m_notifications)
            m_notifications->requestAuthorization([](bool) {});
    };
    // Each sound is played once as it is chosen.
    const auto previewing = [this](const QVariant &sound) { preview(sound.toString()); };
    rows[4].afterStore = previewing;
    rows[5].afterStore = previewing;
    // The rows, with the hooks set above, are moved into the form.
    m_form = new SettingsForm(std::move(rows), services.defaults, this);

    m_warning = new QWidget(this);
    auto *icon = new QLabel(m_warning);
    // The warning icon is drawn at the style's small-icon size.
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    m_message = new QLabel(m_warning);
    m_message->setWordWrap(true);
    m_openSettings = new QPushButton(m_warning);
    connect(m_openSettings, &QPushButton::clicked, this, [this] {
        // Where the desktop has no notification settings to open, the button goes.
        if (!m_notifications || !m_notifications->openSettings())
            m_openSettings->hide();
    });
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(m_message);
    texts->addWidget(m_openSettings, 0, Qt::AlignLeading);
    auto *warningLayout = new QHBoxLayout(m_warning);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(8);
    warningLayout->addWidget(icon, 0, Qt::AlignTop);
    warningLayout->addLayout(texts, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addWidget(m_warning);
    layout->addStretch(1);
    // Without a notification service there is no connection, the message is always empty and the
    // warning stays hidden.
    if (m_notifications)
        connect(m_notifications, &Platform::DesktopNotifications::readinessChanged, this,
                &NotificationsTab::showReadiness);
    // Sets the first text and visibility of the warning before the tab is shown.
    showReadiness();
}

void NotificationsTab::preview(const QString &sound)
{
    // "none" plays nothing and "default" plays the system beep. Any other name is mapped through
    // `notificationSoundName`, so the preview plays the same file a notification would.
    if (sound == QLatin1String("none"))
        return;
    if (sound == QLatin1String("default"))
        return m_sound.beep();
    m_sound.play(Terminal::notificationSoundName(sound));
}

void NotificationsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Readiness is asked for again on every show. Any change then reaches the warning through
    // `readinessChanged`.
    if (m_notifications)
        m_notifications->refreshReadiness();
}

void NotificationsTab::changeEvent(QEvent *event)
{
    // The message and the button text are both localized, so both are set again.
    if (event->type() == QEvent::LanguageChange)
        showReadiness();
    QWidget::changeEvent(event);
}

void NotificationsTab::showReadiness()
{
    const QString message =
        m_notifications ? Terminal::notificationReadinessMessage(m_notifications->readiness(),
                                                                 App::appDisplayName())
                        : QString();
    m_message->setText(message);
    m_openSettings->setText(Core::localizedText(QStringLiteral("デスクトップの通知設定を開く"),
                                                QStringLiteral("Open Notification Settings")));
    // An empty message means there is nothing to warn about, so the whole warning area hides.
    m_warning->setVisible(!message.isEmpty());
}

} // namespace Window::Ui
