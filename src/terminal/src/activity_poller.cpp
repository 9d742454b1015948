/*
 * Every two seconds this asks its caller to look again at the terminal sessions, and it keeps the
 * values last applied so the caller can tell what changed. The timer only runs the supplied tick.
 * survey builds one summary per session from the registry, the bell book's unread and last-output
 * records, and the job and LLM-group maps, sorted by path. The set methods compare a new list, a
 * count or a badge pair with the stored one and report whether it differed.
 */
#include "terminal/activity_poller.h"

#include "terminal/bell_book.h"
#include "terminal/session_registry.h"
#include "terminal/shell_session.h"

#include <algorithm>

namespace Terminal {
namespace {

using namespace std::chrono_literals;

// The shell gives no event when its foreground job changes, so the store looks.
constexpr auto pollInterval = 2s;
// Output this recent makes a busy session read as running rather than idle.
constexpr auto recentOutputWindow = 3s;

} // namespace

ActivityPoller::ActivityPoller(std::function<void()> tick)
{
    m_timer.setInterval(pollInterval);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
    m_timer.start();
}

QList<TerminalSessionInfo> ActivityPoller::survey(const SessionRegistry &sessions,
                                                  const BellBook &bells,
                                                  const QHash<QString, qint64> &jobs,
                                                  const QSet<qint64> &llmGroups, TimePoint now)
{
    QList<TerminalSessionInfo> infos;
    for (const auto &[key, session] : sessions.sessions()) {
        TerminalSessionInfo info;
        info.path = key;
        // A session counts as LLM only when its key has a job entry and that job's group is in
        // llmGroups. The contains test keeps a missing key from being looked up as job 0.
        info.isLLM = jobs.contains(key) && llmGroups.contains(jobs.value(key));
        info.busy = session->isBusy();
        const auto unread = bells.unreadBells().constFind(key);
        const std::optional<TerminalNotifyKind> unreadKind =
            unread == bells.unreadBells().constEnd() ? std::nullopt : std::optional(*unread);
        info.unread = unreadKind.has_value();
        const auto output = bells.notifyState().lastOutputAt.constFind(key);
        // Output counts as recent when it arrived less than three seconds before now. A session
        // with no recorded output is never recent.
        const bool recent = output != bells.notifyState().lastOutputAt.constEnd() &&
                            now - *output < recentOutputWindow;
        info.activity = terminalActivity(unreadKind, info.busy, recent);
        infos.append(info);
    }
    // The list is sorted before it is returned, so two surveys of the same sessions compare equal
    // in setLiveSessions whatever order the registry yields.
    sortByPath(infos);
    return infos;
}

int ActivityPoller::countRunningLLM(const QList<TerminalSessionInfo> &infos)
{
    return int(std::count_if(infos.cbegin(), infos.cend(), [](const TerminalSessionInfo &info) {
        return info.busy && info.isLLM;
    }));
}

// Each setter returns true only when the value differs and is stored. An equal value leaves the
// state untouched, so the caller can skip the update.
bool ActivityPoller::setLiveSessions(const QList<TerminalSessionInfo> &infos)
{
    if (infos == m_liveSessions)
        return false;
    m_liveSessions = infos;
    return true;
}

bool ActivityPoller::setRunningLLMCount(int count)
{
    if (count == m_runningLLMCount)
        return false;
    m_runningLLMCount = count;
    return true;
}

bool ActivityPoller::setBadge(std::pair<int, int> badge)
{
    if (badge == m_appliedBadge)
        return false;
    m_appliedBadge = badge;
    return true;
}

} // namespace Terminal
