#pragma once

#include "terminal/resume_work.h"

#include <QHash>
#include <QList>
#include <QPointer>

namespace Core {
class UserDefaults;
}

namespace Terminal {

class TerminalSessionStore;

// Saves the resume work of every window together, since one stored value holds the
// jobs of all of them: when the application goes to the background, the entries as
// they are; when it quits, a fresh capture of each. A window closed while quitting
// takes its shells along before the application says it quits, so a closing store
// leaves its fresh entries here; they are dropped once the application lives on (the
// next time it goes to the background). Made once; main thread only.
class ResumeWorkSaver
{
public:
    explicit ResumeWorkSaver(Core::UserDefaults &defaults) : m_defaults(defaults) {}

    void add(TerminalSessionStore *store);
    // The store's window closes: its running jobs are captured and kept for a quit.
    void storeClosing(TerminalSessionStore &store);
    void applicationDeactivated();
    void applicationQuitting();

private:
    QList<TerminalSessionStore *> liveStores() const;
    void save(const QList<ResumeWorkEntry> &extra);

    Core::UserDefaults &m_defaults;
    QList<QPointer<TerminalSessionStore>> m_stores;
    QList<ResumeWorkEntry> m_closedWindows;
};

} // namespace Terminal
