// The session store's resume work: capturing the foreground jobs, saving them, and
// typing a saved command into a new shell once it is ready.
#include "terminal/session_store.h"

#include "core/localized_text.h"
#include "core/user_defaults.h"
#include "platform/pseudo_terminal.h"
#include "terminal/process_inspection.h"
#include "terminal/shell_session.h"

#include <QPointer>

namespace Terminal {
namespace {

using namespace std::chrono_literals;

// A job seen again under the same process group within this time keeps its entry; the
// screen and command are read afresh after it.
constexpr auto keepWindow = 30s;
// How often a new shell is looked at for its first output, and how long after it
// appears the saved work is typed: the prompt is drawn by then.
constexpr auto shellReadyStep = 300ms;

bool hasText(const QStringList &lines)
{
    return !std::all_of(lines.cbegin(), lines.cend(), ResumeWork::isBlankLine);
}

} // namespace

QSet<QString> TerminalSessionStore::userToolNames() const
{
    return llmProcessNames(
        m_services.defaults ? m_services.defaults->text(QStringLiteral("terminalLLMProcessNames"))
                            : QString());
}

std::optional<ResumeWorkEntry> TerminalSessionStore::capture(const QString &key, qint64 group,
                                                             const QStringList &arguments,
                                                             const QDateTime &at,
                                                             const QSet<QString> &toolNames) const
{
    const QString command = ResumeWork::commandLine(arguments);
    if (!ResumeWork::isResumable(command, toolNames))
        return std::nullopt;
    ResumeWorkEntry entry;
    entry.path = key;
    entry.command = command;
    if (const ShellSession *session = existingSession(key))
        entry.screen = ResumeWork::resumeScreenLines(session->liveLines());
    entry.at = at;
    entry.pgid = qint32(group);
    return entry;
}

void TerminalSessionStore::updateResumeWork(const QHash<QString, qint64> &jobs, bool final,
                                            const QSet<QString> &toolNames)
{
    const QDateTime now = m_services.wallClock();
    QHash<QString, ResumeWorkEntry> kept;
    QHash<QString, qint64> marked;
    for (auto job = jobs.cbegin(); job != jobs.cend(); ++job) {
        const auto previous = m_resumeWork.constFind(job.key());
        const bool fresh =
            previous != m_resumeWork.cend() && previous->pgid == job.value() &&
            previous->at.msecsTo(now) < std::chrono::milliseconds(keepWindow).count();
        if (fresh && !final)
            kept.insert(job.key(), *previous);
        else
            marked.insert(job.key(), job.value());
    }
    if (!marked.isEmpty()) {
        const QList<qint64> groupList = marked.values();
        const QHash<qint64, QStringList> commands = foregroundCommands(
            *m_services.processes, QSet<qint64>(groupList.cbegin(), groupList.cend()), toolNames);
        for (auto job = marked.cbegin(); job != marked.cend(); ++job) {
            const auto command = commands.constFind(job.value());
            if (command == commands.cend())
                continue;
            if (std::optional<ResumeWorkEntry> entry =
                    capture(job.key(), job.value(), *command, now, toolNames))
                kept.insert(job.key(), *entry);
        }
    }
    m_resumeWork = kept;
}

void TerminalSessionStore::captureFinalResumeWork()
{
    updateResumeWork(foregroundJobs(), true, userToolNames());
}

void TerminalSessionStore::whenShellReady(const QString &folder,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::function<void(ShellSession &)> action)
{
    const QString key = sessionKey(folder);
    if (!existingSession(key))
        return;
    m_awaitingResume.insert(key);
    checkShellReady(key, deadline, std::move(action));
}

void TerminalSessionStore::checkShellReady(const QString &key,
                                           std::chrono::steady_clock::time_point deadline,
                                           std::function<void(ShellSession &)> action)
{
    ShellSession *session = existingSession(key);
    if (session && hasText(session->liveLines())) {
        QTimer::singleShot(
            shellReadyStep, this,
            [this, key, watched = QPointer<ShellSession>(session), action = std::move(action)] {
                m_awaitingResume.remove(key);
                if (watched && existingSession(key) == watched)
                    action(*watched);
            });
        return;
    }
    if (!session || m_services.clock() >= deadline) {
        m_awaitingResume.remove(key);
        return;
    }
    QTimer::singleShot(shellReadyStep, this, [this, key, deadline, action = std::move(action)] {
        checkShellReady(key, deadline, action);
    });
}

bool TerminalSessionStore::replayResumeWork(ShellSession &session, const QStringList &screen,
                                            const QString &command)
{
    const QString label = Core::localizedText(QStringLiteral("前回の画面（ここまで）"),
                                              QStringLiteral("Previous screen (up to here)"));
    const QString shown = ResumeWork::replayScreenText(screen, label);
    if (!shown.isEmpty())
        session.emulator().feed(shown.toUtf8());
    // Typed only into a shell waiting at its prompt: a program that took the terminal
    // since would read the command as its own input.
    if (command.isEmpty() || !ResumeWork::isTypeable(command) || !session.isShellInForeground())
        return false;
    session.bridge().sendText(ResumeWork::needsReview(command) ? command
                                                               : command + QLatin1Char('\n'));
    return true;
}

} // namespace Terminal
