#pragma once

#include "terminal/notify_request.h"

#include <QList>
#include <QString>

#include <optional>

namespace Terminal {

// What a session is doing, as the tab bar, the pane's list and remote clients show it.
enum class TerminalActivity
{
    Idle,
    Running,
    AwaitingUser,
    Finished,
};

// One row of the session list the store publishes after every poll.
struct TerminalSessionInfo
{
    QString path;
    // The shell is not waiting at its prompt (an ended shell counts as busy).
    bool busy = false;
    // The foreground job includes a command-line AI tool.
    bool isLLM = false;
    bool unread = false;
    TerminalActivity activity = TerminalActivity::Idle;

    friend bool operator==(const TerminalSessionInfo &, const TerminalSessionInfo &) = default;
};

// An unread mark says more than output does; a busy job that has been silent for a
// while reads as idle.
TerminalActivity terminalActivity(std::optional<TerminalNotifyKind> unreadKind, bool busy,
                                  bool recentOutput);

// Sorts by path the way names are sorted for people: case ignored, digit runs as
// numbers ("Project 2" before "Project 10"); equal paths keep their order.
void sortByPath(QList<TerminalSessionInfo> &infos);

} // namespace Terminal
