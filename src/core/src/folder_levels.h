#pragma once

#include "platform/file_system.h"

#include <QByteArray>

#include <deque>

namespace Core {

// Opens a folder found by an earlier status, and checks that it is still that folder:
// one swapped in between is refused (EBUSY).
Platform::Result<Platform::Directory> openSameFolder(Platform::FileSystem &fileSystem,
                                                     const Platform::Directory &parent,
                                                     const QByteArray &name,
                                                     const Platform::EntryStatus &expected);

// A folder of a walk down a tree, as FolderLevels keeps it: a walk's own levels derive
// from it and add what the walk needs.
struct FolderLevel
{
    Platform::Directory folder; // closed while the walk is far enough below it
    Platform::EntryStatus status;
};

// The folders a walk is in, the deepest last. Only the deepest few are kept open: a tree
// thousands of folders deep would otherwise run out of the descriptors a process may
// hold. A folder closed on the way down is opened again on the way up through its
// child's "..", and refused when it is no longer the folder it was.
template <typename Level> class FolderLevels
{
public:
    explicit FolderLevels(Platform::FileSystem &fileSystem) : m_fileSystem(fileSystem) {}

    bool isEmpty() const { return m_levels.empty(); }
    // Stays where it is while folders are entered and left below it.
    Level &deepest() { return m_levels.back(); }
    void clear() { m_levels.clear(); }

    // The walk goes down into `level`'s folder; the folder that falls too far behind is
    // closed.
    void enter(Level level)
    {
        m_levels.push_back(std::move(level));
        if (m_levels.size() > keptOpen)
            m_levels[m_levels.size() - keptOpen - 1].folder = Platform::Directory();
    }

    // The walk goes back up out of the deepest folder, and the folder above it is open
    // again. When that one cannot be opened again as the folder it was, it is left the
    // deepest, closed, with the error: no folder above it can be reached any more. With
    // `left`, the level left goes there, its folder still open, for work that must wait
    // until the folder above is reached (a mode that takes away the way through "..").
    Platform::Result<void> leave(Level *left = nullptr)
    {
        const size_t depth = m_levels.size();
        Platform::Result<Platform::Directory> above = Platform::Directory();
        if (depth >= 2 && !m_levels[depth - 2].folder.isOpen())
            above = openSameFolder(m_fileSystem, m_levels.back().folder, QByteArrayLiteral(".."),
                                   m_levels[depth - 2].status);
        if (left)
            *left = std::move(m_levels.back());
        m_levels.pop_back();
        if (!above)
            return Platform::Unexpected{above.error()};
        if (above->isOpen())
            m_levels.back().folder = std::move(*above);
        return {};
    }

private:
    static constexpr size_t keptOpen = 32;

    Platform::FileSystem &m_fileSystem;
    // A deque, so that a level stays where it is while others are added.
    std::deque<Level> m_levels;
};

} // namespace Core
