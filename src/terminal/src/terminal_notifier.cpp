/*
 * Builds desktop notices for terminal events and remembers which folder each shown notice belongs
 * to, so that a click on it can lead back to that session. post composes a title from the
 * flattened folder title and an event heading, a body capped at 500 code points and escaped when
 * the server may read markup, and a sound name taken from a stored setting. The show callback
 * records the server's id against the folder path in m_paths. onActivated consumes that entry and
 * emits sessionActivated, and removeDelivered withdraws every notice still mapped to a folder.
 */
#include "terminal/terminal_notifier.h"

#include "app/app_settings.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "platform/desktop_notifications.h"

#include <algorithm>

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace Terminal {
namespace {

// Long enough for a question and its context; servers cut or scroll longer bodies
// anyway, and nothing unbounded from a terminal should reach the bus.
constexpr qsizetype maxBodyLength = 500;

// Silence, and any value the switch does not name, falls through to the final return.
QString subtitle(TerminalNoticeEvent event)
{
    switch (event) {
    case TerminalNoticeEvent::Bell:
        return Core::localizedText(QStringLiteral("ベルが鳴りました"),
                                   QStringLiteral("The terminal rang the bell"));
    case TerminalNoticeEvent::Question:
        return Core::localizedText(QStringLiteral("確認をお待ちしています"),
                                   QStringLiteral("Waiting for your confirmation"));
    case TerminalNoticeEvent::Finished:
        return Core::localizedText(QStringLiteral("処理が終わりました"),
                                   QStringLiteral("notification|Finished"));
    case TerminalNoticeEvent::Silence:
        break;
    }
    return Core::localizedText(QStringLiteral("出力が止まっています"),
                               QStringLiteral("No output for a while"));
}

bool readsMarkup(const Platform::DesktopNotifications &notifications)
{
    // A server that has not said what it can do may read markup: escape to be safe.
    const std::optional<QStringList> capabilities = notifications.capabilities();
    // With no capabilities known, or with "body-markup" among them, the result is true and the
    // body is escaped; a list without it sends the body as it is.
    return !capabilities || capabilities->contains(QStringLiteral("body-markup"));
}

} // namespace

QString plainNotificationText(const QString &text)
{
    return Core::singleLineText(text);
}

// Flattens the text to one line, then cuts by code points rather than UTF-16 units, so a surrogate
// pair is never split: 600 emoji keep 500 (1000 UTF-16 units). Escaping comes after the cut, so
// the escaped result can be longer than 500 characters, because each "&" becomes five characters.
QString notificationBodyText(const QString &text, bool serverReadsMarkup)
{
    QList<uint> codePoints = plainNotificationText(text).toUcs4();
    if (codePoints.size() > maxBodyLength)
        codePoints.resize(maxBodyLength);
    const QString capped =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.data()), codePoints.size());
    if (!serverReadsMarkup)
        return capped;
    // Only &, < and > are replaced, since these are enough to stop the text from being read as
    // markup. The reserve is a lower bound.
    QString escaped;
    escaped.reserve(capped.size());
    for (const QChar character : capped) {
        if (character == u'&')
            escaped += QStringLiteral("&amp;");
        else if (character == u'<')
            escaped += QStringLiteral("&lt;");
        else if (character == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += character;
    }
    return escaped;
}

// "none" means no sound, so it gives an empty name. "default" and "Glass" are mapped to sound
// theme names, and any other value passes through unchanged as a theme sound name.
QString notificationSoundName(const QString &setting)
{
    if (setting == u"none")
        return {};
    if (setting == u"default")
        return QStringLiteral("message-new-instant");
    if (setting == u"Glass")
        return QStringLiteral("complete");
    return setting;
}

// Built once, on the first call, and returned by reference for the rest of the program.
const QStringList &fallbackNotificationSounds()
{
    static const QStringList names{
        QStringLiteral("Basso"),     QStringLiteral("Blow"),  QStringLiteral("Bottle"),
        QStringLiteral("Frog"),      QStringLiteral("Funk"),  QStringLiteral("Glass"),
        QStringLiteral("Hero"),      QStringLiteral("Morse"), QStringLiteral("Ping"),
        QStringLiteral("Pop"),       QStringLiteral("Purr"),  QStringLiteral("Sosumi"),
        QStringLiteral("Submarine"), QStringLiteral("Tink"),
    };
    return names;
}

// Each readable file gives its name without the last suffix, so "bell.oga" becomes "bell". A name
// found in several folders is kept once. When nothing is found, the fixed fallback list is
// returned instead of the sorted result.
QStringList availableNotificationSounds(const QStringList &themeFolders)
{
    QStringList names;
    for (const QString &folder : themeFolders) {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
        for (const QFileInfo &file : files) {
            const QString name = file.completeBaseName();
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
    }
    if (names.isEmpty())
        return fallbackNotificationSounds();
    std::sort(names.begin(), names.end());
    return names;
}

QStringList availableNotificationSounds()
{
    // Searches every generic data location for a freedesktop stereo sound theme folder.
    return availableNotificationSounds(QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("sounds/freedesktop/stereo"),
        QStandardPaths::LocateDirectory));
}

// Ready gives an empty string. Unavailable, and any value the switch does not name, get the final
// text. appName is passed only for the {0} in the Denied and AlertsOff texts.
QString notificationReadinessMessage(Platform::NotificationReadiness readiness,
                                     const QString &appName)
{
    switch (readiness) {
    case Platform::NotificationReadiness::Ready:
        return {};
    case Platform::NotificationReadiness::NotDetermined:
        return Core::localizedText(
            QStringLiteral("通知の許可がまだ確認されていません。下のボタンから許可してください。"),
            QStringLiteral("Notification permission has not been checked yet. Use the button "
                           "below to allow it."));
    case Platform::NotificationReadiness::Denied:
        return Core::localizedText(
            QStringLiteral(
                "{0} の通知が許可されていません。このままだと音もメッセージも出ません。"),
            QStringLiteral("Notifications from {0} are not allowed. As it stands you will get "
                           "neither a sound nor a message."),
            appName);
    case Platform::NotificationReadiness::AlertsOff:
        return Core::localizedText(
            QStringLiteral("{0} "
                           "のバナー表示が「なし」になっています。このままだと通知音だけ鳴ってメッ"
                           "セージが出ません。"),
            QStringLiteral("{0}'s alert style is set to None. As it stands you will hear the "
                           "sound but see no message."),
            appName);
    case Platform::NotificationReadiness::Unavailable:
        break;
    }
    return Core::localizedText(
        QStringLiteral("通知サーバーが応答しません。このままだと音もメッセージも出ません。"),
        QStringLiteral("No notification server answers. As it stands you will get neither a "
                       "sound nor a message."));
}

// Holds references to notifications and defaults, so both must outlive this object. Clicks reach
// onActivated through this connection.
TerminalNotifier::TerminalNotifier(Platform::DesktopNotifications &notifications,
                                   const Core::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_notifications(notifications), m_defaults(defaults)
{
    connect(&m_notifications, &Platform::DesktopNotifications::activated, this,
            &TerminalNotifier::onActivated);
}

void TerminalNotifier::post(const QString &folderPath, const QString &title,
                            const std::optional<QString> &body, TerminalNotifyKind kind,
                            TerminalNoticeEvent event)
{
    const QString heading = subtitle(event);
    Platform::DesktopNotice notice;
    // The folder's name is anyone's: isolated, it cannot turn the heading around.
    notice.title =
        Core::isolatedText(plainNotificationText(title)) + QStringLiteral(" — ") + heading;
    // Without a body, the heading is also used as the body.
    notice.body = notificationBodyText(body.value_or(heading), readsMarkup(m_notifications));
    // Done notices read their own sound setting; every other kind reads the general one.
    const auto &sound = kind == TerminalNotifyKind::Done ? App::Settings::terminalNotifyDoneSound
                                                         : App::Settings::terminalNotifySound;
    notice.soundName = notificationSoundName(sound.read(m_defaults));
    // The show callback may run after this notifier is gone, so it checks the guarded pointer. If
    // the callback gets no id, nothing is recorded, and a click on that notice leads nowhere.
    QPointer<TerminalNotifier> self(this);
    m_notifications.show(notice, [self, folderPath](std::optional<uint> id) {
        if (self && id)
            self->m_paths.insert(*id, folderPath);
    });
}

bool TerminalNotifier::openSystemSettings()
{
    return m_notifications.openSettings();
}

void TerminalNotifier::removeDelivered(const QString &folderPath)
{
    // The ids are copied first, so removing entries does not disturb the loop. Each entry is
    // dropped before its notice is withdrawn.
    const QList<uint> ids = m_paths.keys(folderPath);
    for (const uint id : ids) {
        m_paths.remove(id);
        m_notifications.withdraw(id);
    }
}

void TerminalNotifier::onActivated(uint id)
{
    const auto found = m_paths.constFind(id);
    if (found == m_paths.constEnd())
        return;
    // The path is copied and the entry erased before the signal is emitted. A second activation of
    // the same id then finds nothing and returns.
    const QString path = *found;
    m_paths.erase(found);
    Q_EMIT sessionActivated(path);
}

} // namespace Terminal
