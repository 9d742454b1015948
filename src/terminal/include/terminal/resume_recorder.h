#pragma once

#include "terminal/resume_work.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace Terminal {

class SessionRegistry;
class ShellSession;

// The resume work of one session store: the jobs running in its shells' foregrounds,
// kept up to date by every poll so that the next launch can offer to start them again,
// and the saved commands waiting to be typed into new shells. Owned by the store.
class ResumeRecorder
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Services
    {
        const SessionRegistry *sessions = nullptr;
        Clock clock;
        // The time entries are stamped with.
        std::function<QDateTime()> wallClock;
        // What the waits for a ready shell go with.
        QObject *context = nullptr;
    };

    explicit ResumeRecorder(Services services);

    const QHash<QString, ResumeWorkEntry> &entries() const { return m_entries; }
    // Rebuilds the entries from the foreground jobs (folder to process group) and what
    // each group runs, as read from the process table. An entry younger than the keep
    // window with the same group stays as it was unless `final`; a job whose command is
    // not known gets no entry.
    void update(const QHash<QString, qint64> &jobs, bool final, const QSet<QString> &toolNames,
                const QHash<qint64, QStringList> &commands);

    // Runs `action` once the shell of `key` has printed something, or never when the
    // deadline passes first.
    void whenShellReady(const QString &key, std::chrono::steady_clock::time_point deadline,
                        std::function<void(ShellSession &)> action);
    // The shell of `key` waits for its resumed work and must not be closed meanwhile.
    bool isAwaiting(const QString &key) const { return m_awaiting.contains(key); }

    // Shows the saved screen dimmed in the session and types the command, which runs at
    // once unless it needed quoting. Types nothing, and returns false, when the command
    // holds a control character or a job owns the terminal at that moment.
    static bool replay(ShellSession &session, const QStringList &screen, const QString &command);

private:
    std::optional<ResumeWorkEntry> capture(const QString &key, qint64 group,
                                           const QStringList &arguments, const QDateTime &at,
                                           const QSet<QString> &toolNames) const;
    void checkShellReady(const QString &key, std::chrono::steady_clock::time_point deadline,
                         std::function<void(ShellSession &)> action);

    Services m_services;
    QHash<QString, ResumeWorkEntry> m_entries;
    // Sessions started to resume work whose command is not typed yet.
    QSet<QString> m_awaiting;
};

} // namespace Terminal
