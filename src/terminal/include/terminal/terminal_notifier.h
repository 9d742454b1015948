#pragma once

#include "terminal/notify_request.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace Core {
class UserDefaults;
}
namespace Platform {
class DesktopNotifications;
enum class NotificationReadiness;
} // namespace Platform

namespace Terminal {

// Text from a terminal made safe to show in a notification: line breaks and tabs
// become spaces, other control characters and direction controls go.
QString plainNotificationText(const QString &text);
// A body as the server gets it: plain text, at most 500 characters, and with "&", "<"
// and ">" escaped when the server reads bodies as markup, so that a program in the
// terminal can neither format the notice nor put a link into it.
QString notificationBodyText(const QString &text, bool serverReadsMarkup);
// The sound-name hint for a sound setting: "none" is silence (empty), "default" the
// desktop's message sound, "Glass" its "complete" sound; other names pass as they are.
QString notificationSoundName(const QString &setting);

// The names offered for the notification sounds: the sounds of the freedesktop sound
// theme found in the given folders (file names without extension, sorted), else the
// fixed fallback list.
QStringList availableNotificationSounds(const QStringList &themeFolders);
// The same for the theme folders of this system's data directories.
QStringList availableNotificationSounds();
const QStringList &fallbackNotificationSounds();
// The warning the settings window shows for a readiness; empty when all is well.
QString notificationReadinessMessage(Platform::NotificationReadiness readiness,
                                     const QString &appName);

// Shows the terminal's "waiting" and "finished" notifications on the desktop and turns
// a click on one into the folder whose terminal should come forward. Keeps which
// folder each shown notification belongs to. Made once by the application and shared
// by the windows' session stores.
class TerminalNotifier : public QObject
{
    Q_OBJECT
public:
    TerminalNotifier(Platform::DesktopNotifications &notifications,
                     const Core::UserDefaults &defaults, QObject *parent = nullptr);

    // The summary names the event; the kind chooses the sound.
    void post(const QString &folderPath, const QString &title, const std::optional<QString> &body,
              TerminalNotifyKind kind, TerminalNoticeEvent event);
    // Takes the folder's notifications away once its terminal has been seen.
    void removeDelivered(const QString &folderPath);
    // Opens the desktop's settings of notifications, for the settings window.
    bool openSystemSettings();

Q_SIGNALS:
    // The user clicked a notification of this folder.
    void sessionActivated(const QString &folderPath);

private:
    void onActivated(uint id);

    Platform::DesktopNotifications &m_notifications;
    const Core::UserDefaults &m_defaults;
    QHash<uint, QString> m_paths;
};

} // namespace Terminal
