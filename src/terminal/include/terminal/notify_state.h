#pragma once

#include "terminal/notify_request.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace Terminal {

// A body reduced to its words, lower-case, so that the same message drawn with other
// bullets, dashes or spacing counts as the same.
QString normalizedNotifyText(const std::optional<QString> &body);

// What the session store remembers per folder to decide when a terminal deserves a
// notification. Keys are session folder paths. The store sets the fields; the two
// operations here read them.
struct TerminalNotifyState
{
    using TimePoint = std::chrono::steady_clock::time_point;

    QSet<QString> typed;
    QSet<QString> engaged;
    QSet<QString> preciseSignaler;
    QSet<QString> idleArmed;
    QSet<QString> idleNotified;
    QHash<QString, TimePoint> lastOutputAt;
    QHash<QString, TimePoint> lastBellAt;
    QHash<QString, QString> lastNotified;

    // False for the same kind and text as the folder's last notification; otherwise
    // remembers this one and answers true.
    bool shouldNotify(const QString &key, TerminalNotifyKind kind,
                      const std::optional<QString> &body);

    // The folders that have been silent for `threshold` while a job the user engaged
    // with runs and no idle notification is outstanding.
    QStringList idleCandidates(TimePoint now, const QSet<QString> &running,
                               std::chrono::duration<double> threshold) const;

    // Forgets everything about a folder (its session closed).
    void forget(const QString &key);
};

} // namespace Terminal
