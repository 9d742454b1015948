/*
 * Derives a session's displayed activity from its unread notice and busy state, and sorts session
 * infos by path in a natural, case-insensitive order.
 */
#include "terminal/session_activity.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace Terminal {

TerminalActivity terminalActivity(std::optional<TerminalNotifyKind> unreadKind, bool busy,
                                  bool recentOutput)
{
    // An unread notice outranks the busy state, and Ask outranks Done.
    if (unreadKind == TerminalNotifyKind::Ask)
        return TerminalActivity::AwaitingUser;
    if (unreadKind == TerminalNotifyKind::Done)
        return TerminalActivity::Finished;
    // Busy without recent output counts as Idle.
    return busy && recentOutput ? TerminalActivity::Running : TerminalActivity::Idle;
}

void sortByPath(QList<TerminalSessionInfo> &infos)
{
    // The C locale collates by code point; people still expect "Project 2" first.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // Numeric mode compares digit runs as numbers: "Project 2" sorts before "Project 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so paths the collator treats as equal, such as "a" and "A", keep their input order.
    std::stable_sort(infos.begin(), infos.end(),
                     [&collator](const TerminalSessionInfo &a, const TerminalSessionInfo &b) {
                         return collator.compare(a.path, b.path) < 0;
                     });
}

} // namespace Terminal
