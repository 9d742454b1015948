#pragma once

#include "core/notification_names.h"
#include "tools/custom_action_check.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace Core {
class NotificationCenter;
}

namespace Tools {

// Runs custom actions: the command becomes a script (customActionScript) that the
// user's login shell runs as "<shell> -lc SCRIPT NAME PATH...", in the folder shown,
// with the application's environment and no terminal; standard input is empty. The
// paths are the script's arguments, byte for byte, so no file name is ever read as
// code: where the command itself parses text again (eval, sh -c "..."), it runs only on
// names that hold nothing that parse could run. The runner never waits: each command runs in its
// own process for as long as it takes, several at once, and is never cancelled, not even when the
// application quits. When one ends, its exit status and the end of its output go to the log (never
// the command line, which holds the file names); a failure sounds the error sound, and the browsers
// relist their folders (tessalineFilesChanged) whatever the status. A shell that cannot be started
// only sounds. Made once by the application; main thread only.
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
    // command runs nothing. When a file name could run as code where the command parses
    // text again (customActionRefusal), or the paths are more than the system takes as a
    // program's arguments, nothing runs: the error sound plays and `refused` is called,
    // so that the caller can say why.
    using Refused = std::function<void(const CustomActionRefusal &)>;
    void run(const Core::CustomAction &action, const QStringList &files, const QString &folder,
             Refused refused = {});

    // How much of a command's output (standard output and error together) the log keeps:
    // the last bytes, so the error that ended it is there.
    static constexpr qsizetype keptOutput = 16 * 1024;

Q_SIGNALS:
    // A command has ended: `started` false when the shell could not be started; the
    // exit status is -1 when the command did not exit by itself.
    void finished(const QString &actionName, bool started, int exitStatus);

private:
    void start(const QString &actionName, const QStringList &arguments, const QString &folder,
               Refused refused);
    void notStarted(const QString &actionName, const QString &why);

    Services m_services;
    QString m_shell;
};

} // namespace Tools
