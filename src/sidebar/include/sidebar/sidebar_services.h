#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace Sidebar {

// How the sidebar moves files on disk: the file operations of the application, handed
// in by the window, which never replace an existing item. What may go where is worked
// out before (see Core::planFolderDrop). Tests give their own.
struct FileMover
{
    // Moves the items into the folder and answers how many are to go.
    std::function<int(const QStringList &items, const QString &folder)> move;
    // Copies them instead, for a drag source that allows no move; answers how many.
    std::function<int(const QStringList &items, const QString &folder)> copy;
};

// The time the sidebar's delays are measured in; tests hand in a clock they move.
using SidebarClock = std::function<std::chrono::steady_clock::time_point()>;

} // namespace Sidebar
