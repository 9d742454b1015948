#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

namespace App {

// What the terminal session of a folder is doing, as the tab bar and the terminal
// pane show it.
enum class TerminalActivity
{
    Idle,
    Running,
    AwaitingUser,
    Finished
};

// The colours that name the three busy states wherever they are shown: green while a
// program runs, orange while the terminal waits for the user, blue once it finished.
namespace ActivityColors {
QColor running();
QColor waiting();
QColor finished();
// The colour of a state; invalid for Idle, which is never drawn.
QColor of(TerminalActivity activity);
} // namespace ActivityColors

// A program other than the shell running in the foreground of a folder's terminal:
// quitting ends it with its shell.
struct RunningProgram
{
    QString folder; // the session's standardized folder path
    QString name;   // the program, as a person calls it ("vim")

    friend bool operator==(const RunningProgram &, const RunningProgram &) = default;
};

// What a window reads of its terminal sessions: the activity of a folder's session and
// whether a program runs in it. The terminal subsystem implements it for the window's
// session store; without terminals every folder is idle.
class TerminalActivitySource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Both take a standardized folder path, the key of a session.
    virtual TerminalActivity activity(const QString &folder) const = 0;
    virtual bool isFolderBusy(const QString &folder) const = 0;
    // The programs that run in the sessions now, by folder; none without terminals.
    virtual QList<RunningProgram> runningPrograms() const { return {}; }

Q_SIGNALS:
    // The published list of live sessions changed.
    void activitiesChanged();
};

} // namespace App
