#pragma once

#include "file_tree.h"
#include "folder_levels.h"

#include <vector>

namespace Core::FileTree {

// Copies one entry with everything below it, for copyTree. The walk goes down folder by
// folder without recursing, keeping only the deepest folders of the source and of the
// copy open (see FolderLevels), so a tree of any depth costs neither the stack nor more
// than a few dozen descriptors. One copy at a time.
class TreeCopier
{
public:
    TreeCopier(Platform::FileSystem &fileSystem, OperationProgress *progress,
               Platform::PendingWrites *pending);

    // The entry `fromName` of `from` (at `path`) as `toName` in `to`. With `known`, the
    // source's status is not read again.
    CopyOutcome copy(const Platform::Directory &from, const QByteArray &fromName,
                     const Platform::Directory &to, const QByteArray &toName, const QString &path,
                     const Platform::EntryStatus *known = nullptr);

    // Counts the bytes copied in `progress` and stops the copy when it is cancelled.
    static Platform::FileSystem::CopyProgress counter(OperationProgress *progress);

private:
    // A source folder being copied: its entries, the next one to copy, the entry as
    // copied so far, and where its path ends in m_path.
    struct SourceLevel : FolderLevel
    {
        Platform::DirectoryNames names;
        qsizetype next = 0;
        CopiedEntry copied;
        qsizetype pathSize = 0;
    };
    // The copy of that folder, being filled.
    struct TargetLevel : FolderLevel
    {
    };

    bool fail(const Platform::Error &error);
    // A failure to copy an entry inside the copy's own folder; when the entry is no longer
    // in its source folder, it is noted as gone and the walk goes on.
    bool failOrSkipVanished(const Platform::Error &error, const Platform::Directory &from,
                            const QByteArray &fromName);
    bool failHere(int error);
    QString here() const;
    // The entries copied so far into the deepest folder, or the copy's own entry.
    std::vector<CopiedEntry> &copiedHere();

    bool copyEntry(const Platform::Directory &from, const QByteArray &fromName,
                   const Platform::Directory &to, const QByteArray &toName,
                   const Platform::EntryStatus *known);
    Platform::Result<void> copyLeaf(const Platform::Directory &from, const QByteArray &fromName,
                                    const Platform::Directory &to, const QByteArray &toName,
                                    const Platform::EntryStatus &status);
    Platform::Result<void> copyLink(const Platform::Directory &from, const QByteArray &fromName,
                                    const Platform::Directory &to, const QByteArray &toName);
    bool enterFolder(const Platform::Directory &from, const QByteArray &fromName,
                     const Platform::Directory &to, const QByteArray &toName,
                     const Platform::EntryStatus &status);
    bool copyNext();
    bool leaveFolder();
    bool finishFolder(const SourceLevel &source, TargetLevel &target);

    Platform::FileSystem &m_fileSystem;
    OperationProgress *m_progress;
    Platform::PendingWrites *m_pending;
    // Whether the copy's file system puts a folder's entries on the disk in order with
    // everything made before them: then the flush of the copy's own folder, made last,
    // carries those of the folders inside it, which need not be held open for their own.
    bool m_flushTopOnly = false;
    FolderLevels<SourceLevel> m_sources;
    FolderLevels<TargetLevel> m_targets;
    // The path of the entry at hand, encoded: one buffer for the whole walk.
    QByteArray m_path;
    std::vector<CopiedEntry> m_top;
    bool m_madeTop = false;
    WalkError m_failure;
    QStringList m_vanished;
};

} // namespace Core::FileTree
