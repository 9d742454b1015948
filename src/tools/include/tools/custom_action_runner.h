#pragma once

#include "core/notification_names.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace Core {
class NotificationCenter;
}

namespace Tools {

// Runs custom actions: the command line (customActionCommandLine) goes to the user's
// login shell as "<shell> -lc <line>", in the folder shown, with the application's
// environment and no terminal; standard input is empty. The runner never waits: each
// command runs in its own process for as long as it takes, several at once, and is
// never cancelled, not even when the application quits. When one ends, its exit status
// and the end of its output go to the log (never the command line, which holds the
// file names); a failure sounds the error sound, and the browsers relist their folders
// (tessalineFilesChanged) whatever the status. A shell that cannot be started only
// sounds. Made once by the application; main thread only.
class CustomActionRunner : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // The login shell from the password database (a fallback when it has none), asked
        // when the first action runs: most runs start none.
        std::function<QString()> shell;
        std::function<void()> beep;
        Core::NotificationCenter *center = nullptr;
    };

    explicit CustomActionRunner(Services services, QObject *parent = nullptr);
    ~CustomActionRunner() override;

    // Starts the action on the files in the folder and returns at once. An empty
    // command line runs nothing. A path that is not valid UTF-8 cannot be handed to the
    // shell as the bytes it names, so the action is refused with the error sound rather
    // than run on another name.
    void run(const Core::CustomAction &action, const QStringList &files, const QString &folder);

    // How much of a command's output (standard output and error together) the log keeps:
    // the last bytes, so the error that ended it is there.
    static constexpr qsizetype keptOutput = 16 * 1024;

Q_SIGNALS:
    // A command has ended: `started` false when the shell could not be started or the
    // action was refused; the exit status is -1 when the command did not exit by itself.
    void finished(const QString &actionName, bool started, int exitStatus);

private:
    void start(const QString &actionName, const QString &commandLine, const QString &folder);
    void refuse(const QString &actionName);

    Services m_services;
    QString m_shell;
};

} // namespace Tools
