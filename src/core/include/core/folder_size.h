#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <stop_token>

namespace Platform {
class FileSystem;
}

namespace Core {

// One item directly inside a measured folder. A folder's size is the sum of the
// logical sizes of the regular files below it; anything else has its own size (a link
// its own small size, never its target's). A file with several hard links counts once
// in a scan: in the first entry, in listing order, that holds one of its links.
struct FolderSizeEntry
{
    QString id; // the item's path
    QUrl url;
    QString name;
    bool isDirectory = false;
    qint64 size = 0;

    bool operator==(const FolderSizeEntry &) const = default;

    struct Scan
    {
        QList<FolderSizeEntry> entries; // largest first; equal sizes by name
        qint64 total = 0;               // the sum of the entries' sizes
        // Defined below, where the entry type is complete.
        bool operator==(const Scan &other) const;
    };

    // Measures every item directly inside `folder` (hidden ones, whose names start with
    // ".", only with `showHidden`). Walks several folders at a time, never follows a
    // link, never enters pseudo file systems, nor removable media and network shares
    // unless `folder` lies on them; whatever cannot be read counts nothing. A folder
    // that cannot be listed gives no entries and 0. Runs on the caller's thread until
    // done or `stop` is requested; call it off the main thread. `threads` 0: one per
    // processor.
    static Scan scan(Platform::FileSystem &fileSystem, const QString &folder, bool showHidden,
                     int threads = 0, std::stop_token stop = {});
};

inline bool FolderSizeEntry::Scan::operator==(const Scan &other) const
{
    return entries == other.entries && total == other.total;
}

// The bytes of the regular files below `folder`, walked as scan walks.
qint64 folderSize(const QString &folder, bool showHidden, int threads = 0,
                  std::stop_token stop = {});

} // namespace Core
