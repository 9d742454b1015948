#include "settings_window.h"

#include "appearance_tab.h"
#include "notifications_tab.h"
#include "settings_form.h"

#include "app/settings_rows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QTabWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace Window::Ui {

SettingsWindow::SettingsWindow(const AppServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_tabs(new QTabWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // Only the width is fixed, so that the window grows to show a page whole.
    setMinimumWidth(520);
    resize(520, 360);
    // The languages' translated shares come from reading every table, which is left
    // to a worker so that the window shows at once; the names alone show until then.
    auto counts = std::make_shared<std::optional<App::LanguageTableCounts>>();
    auto *general =
        new SettingsForm(App::generalTabRows(*services.locale, [counts] { return *counts; }),
                         *services.defaults, this);
    addPage(general, {u"一般", u"General"});
    QThreadPool::globalInstance()->start([form = QPointer<SettingsForm>(general), counts] {
        App::LanguageTableCounts read = App::readLanguageTableCounts();
        QMetaObject::invokeMethod(
            qApp,
            [form, counts, read = std::move(read)] {
                *counts = read;
                if (form)
                    form->reloadChoices();
            },
            Qt::QueuedConnection);
    });
    addPage(new AppearanceTab(services, this), {u"外観", u"Appearance"});
    addPage(new SettingsForm(App::inputTabRows(), *services.defaults, this), {u"入力", u"Input"});
    addPage(new NotificationsTab(services, this), {u"通知", u"Notifications"});
    retranslate();
}

namespace {

// A tab bar reads "&" as the mark of a keyboard shortcut; a title shows it as written.
QString tabTitle(const Core::TextPair &title)
{
    return title.text().replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void SettingsWindow::addPage(QWidget *page, Core::TextPair title)
{
    m_titles.push_back(title);
    m_tabs->addTab(page, tabTitle(title));
}

bool SettingsWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeightToPage();
    return handled;
}

// Wrapped text makes a page's height depend on the window's width, which the window's
// minimum size does not follow by itself: a page that grows, such as the pairing code
// appearing, would otherwise be cut off at the bottom.
void SettingsWindow::fitHeightToPage()
{
    QLayout *pages = layout();
    if (!pages || !pages->hasHeightForWidth())
        return;
    const int needed = pages->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

void SettingsWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SettingsWindow::retranslate()
{
    setWindowTitle(Core::localizedText(QStringLiteral("設定"), QStringLiteral("Settings")));
    for (int i = 0; i < int(m_titles.size()); ++i)
        m_tabs->setTabText(i, tabTitle(m_titles[std::size_t(i)]));
}

} // namespace Window::Ui
