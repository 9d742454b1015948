/*
 * Maps each terminal activity to one fixed RGB colour through a switch; Idle falls out of the
 * switch and gets a default-constructed, invalid QColor.
 */
#include "app/terminal_activity.h"

namespace App::ActivityColors {

QColor running()
{
    return QColor(52, 199, 89);
}

QColor waiting()
{
    return QColor(255, 149, 0);
}

QColor finished()
{
    return QColor(0, 122, 255);
}

QColor of(TerminalActivity activity)
{
    switch (activity) {
    case TerminalActivity::Running:
        return running();
    case TerminalActivity::AwaitingUser:
        return waiting();
    case TerminalActivity::Finished:
        return finished();
    case TerminalActivity::Idle:
        break;
    }
    return {};
}

} // namespace App::ActivityColors
