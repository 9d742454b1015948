/*
 * Records, for each session key running a resumable tool job, the command line, the screen text
 * and the process group, and later helps put that work back into a new shell. update is given the
 * current jobs by key and the commands by group; an entry seen again under the same group within
 * 30 seconds is kept, and any other job is captured afresh. whenShellReady checks a session every
 * 300 ms until its screen shows text or a deadline passes, then waits one more step before running
 * the given action. replay is such an action: it draws the saved screen and types the command only
 * when the shell holds the foreground.
 */
#include "terminal/resume_recorder.h"

#include "core/localized_text.h"
#include "platform/pseudo_terminal.h"
#include "terminal/session_registry.h"
#include "terminal/shell_session.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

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
    // An empty list counts as having no text.
    return !std::all_of(lines.cbegin(), lines.cend(), ResumeWork::isBlankLine);
}

} // namespace

ResumeRecorder::ResumeRecorder(Services services) : m_services(std::move(services))
{
    Q_ASSERT(m_services.sessions && m_services.context);
}

std::optional<ResumeWorkEntry> ResumeRecorder::capture(const QString &key, qint64 group,
                                                       const QStringList &arguments,
                                                       const QDateTime &at,
                                                       const QSet<QString> &toolNames) const
{
    const QString command = ResumeWork::commandLine(arguments);
    // Nothing is captured for a command ResumeWork does not call resumable.
    if (!ResumeWork::isResumable(command, toolNames))
        return std::nullopt;
    ResumeWorkEntry entry;
    entry.path = key;
    entry.command = command;
    // When the session is gone, the entry keeps its default screen.
    if (const ShellSession *session = m_services.sessions->find(key))
        entry.screen = ResumeWork::resumeScreenLines(session->liveLines());
    entry.at = at;
    entry.pgid = qint32(group);
    return entry;
}

void ResumeRecorder::update(const QHash<QString, qint64> &jobs, bool final,
                            const QSet<QString> &toolNames,
                            const QHash<qint64, QStringList> &commands)
{
    const QDateTime now = m_services.wallClock();
    QHash<QString, ResumeWorkEntry> kept;
    QHash<QString, qint64> marked;
    for (auto job = jobs.cbegin(); job != jobs.cend(); ++job) {
        const auto previous = m_entries.constFind(job.key());
        // Fresh means the same key, the same group, and a stored time less than 30 seconds before
        // now.
        const bool fresh =
            previous != m_entries.cend() && previous->pgid == job.value() &&
            previous->at.msecsTo(now) < std::chrono::milliseconds(keepWindow).count();
        // A final update captures every job afresh, even a fresh one.
        if (fresh && !final)
            kept.insert(job.key(), *previous);
        else
            marked.insert(job.key(), job.value());
    }
    for (auto job = marked.cbegin(); job != marked.cend(); ++job) {
        const auto command = commands.constFind(job.value());
        // A job whose group has no command is dropped, even if it had a stored entry.
        if (command == commands.cend())
            continue;
        if (std::optional<ResumeWorkEntry> entry =
                capture(job.key(), job.value(), *command, now, toolNames))
            kept.insert(job.key(), *entry);
    }
    // The whole set is replaced, so keys missing from jobs lose their entries.
    m_entries = kept;
}

void ResumeRecorder::whenShellReady(const QString &key,
                                    std::chrono::steady_clock::time_point deadline,
                                    std::function<void(ShellSession &)> action)
{
    // An unknown key does nothing and is not marked as awaiting.
    if (!m_services.sessions->find(key))
        return;
    m_awaiting.insert(key);
    checkShellReady(key, deadline, std::move(action));
}

void ResumeRecorder::checkShellReady(const QString &key,
                                     std::chrono::steady_clock::time_point deadline,
                                     std::function<void(ShellSession &)> action)
{
    ShellSession *session = m_services.sessions->find(key);
    if (session && hasText(session->liveLines())) {
        // Once text appears, the action waits one more step so the prompt has time to be drawn.
        QTimer::singleShot(
            shellReadyStep, m_services.context,
            [this, key, watched = QPointer<ShellSession>(session), action = std::move(action)] {
                m_awaiting.remove(key);
                // At fire time, the session under the key must still be the same live object; if
                // it was destroyed or replaced, the action is skipped.
                if (watched && m_services.sessions->find(key) == watched)
                    action(*watched);
            });
        return;
    }
    // The deadline is checked only while no text has shown; the awaiting mark is cleared on every
    // path that stops checking.
    if (!session || m_services.clock() >= deadline) {
        m_awaiting.remove(key);
        return;
    }
    QTimer::singleShot(shellReadyStep, m_services.context,
                       [this, key, deadline, action = std::move(action)] {
                           checkShellReady(key, deadline, action);
                       });
}

bool ResumeRecorder::replay(ShellSession &session, const QStringList &screen,
                            const QString &command)
{
    const QString label = Core::localizedText(QStringLiteral("前回の画面（ここまで）"),
                                              QStringLiteral("Previous screen (up to here)"));
    const QString shown = ResumeWork::replayScreenText(screen, label);
    // The saved screen is fed to the emulator only, so it is drawn locally and never reaches the
    // program.
    if (!shown.isEmpty())
        session.emulator().feed(shown.toUtf8());
    // Typed only into a shell waiting at its prompt: a program that took the terminal
    // since would read the command as its own input.
    if (command.isEmpty() || !ResumeWork::isTypeable(command) || !session.isShellInForeground())
        return false;
    // A command that needs review is typed without a newline, so it waits for the user to press
    // Enter; otherwise the newline runs it, and true reports that it was typed.
    session.bridge().sendText(ResumeWork::needsReview(command) ? command
                                                               : command + QLatin1Char('\n'));
    return true;
}

} // namespace Terminal
