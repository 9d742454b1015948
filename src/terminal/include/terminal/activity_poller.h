#pragma once

#include "terminal/session_activity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

namespace Terminal {

class BellBook;
class SessionRegistry;

// The session list one session store publishes: what each shell is doing, how many AI
// tools are at work, and the badge pair of unread bells and running tools. Keeps what
// was published last so that only changes are announced, and one timer that asks for a
// poll, since the shell gives no event when its foreground job changes. Owned by the
// store.
class ActivityPoller
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // `tick` runs every poll interval.
    explicit ActivityPoller(std::function<void()> tick);

    // One row a session, sorted by path. `jobs` maps folders to their foreground
    // process groups, `llmGroups` the groups that include an AI tool.
    static QList<TerminalSessionInfo> survey(const SessionRegistry &sessions, const BellBook &bells,
                                             const QHash<QString, qint64> &jobs,
                                             const QSet<qint64> &llmGroups, TimePoint now);
    // The busy sessions whose foreground job includes an AI tool.
    static int countRunningLLM(const QList<TerminalSessionInfo> &infos);

    // Each keeps what is published and answers whether it differs from before.
    bool setLiveSessions(const QList<TerminalSessionInfo> &infos);
    bool setRunningLLMCount(int count);
    // The (unread, running AI tools) pair.
    bool setBadge(std::pair<int, int> badge);

    const QList<TerminalSessionInfo> &liveSessions() const { return m_liveSessions; }
    int runningLLMCount() const { return m_runningLLMCount; }

private:
    QList<TerminalSessionInfo> m_liveSessions;
    int m_runningLLMCount = 0;
    std::pair<int, int> m_appliedBadge{0, 0};
    QTimer m_timer;
};

} // namespace Terminal
