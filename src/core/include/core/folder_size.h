#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>

#include <stop_token>
#include <vector>

namespace Platform {
class FileSystem;
}

namespace Core {

class FolderSizeScan;

// One item directly inside a measured folder, as a row shows it. A folder's size is the
// sum of the logical sizes of the regular files below it; anything else has its own size
// (a link its own small size, never its target's). A file with several hard links counts
// once in a scan: in the entry, first by name, that holds one of its links. Made on
// demand from a scan, which keeps far less per item.
struct FolderSizeEntry
{
    QString id; // the item's path
    QUrl url;
    QString name;
    bool isDirectory = false;
    qint64 size = 0;

    bool operator==(const FolderSizeEntry &) const = default;

    using Scan = FolderSizeScan;

    // Measures every item directly inside `folder` (hidden ones, whose names start with
    // ".", only with `showHidden`). Walks several folders at a time, never follows a
    // link, never enters pseudo file systems, nor removable media and network shares
    // unless `folder` lies on them; whatever cannot be read counts nothing. A folder
    // that cannot be listed gives no entries and 0. Runs on the caller's thread until
    // done or `stop` is requested (then the result is empty); call it off the main
    // thread. `threads` 0: one per processor.
    static FolderSizeScan scan(Platform::FileSystem &fileSystem, const QString &folder,
                               bool showHidden, int threads = 0, std::stop_token stop = {});
};

// The items of one measured folder, largest first (equal sizes by name), and their total.
// A folder may hold millions of items, so each keeps only what a row shows: its name's
// bytes as the folder listing gave them (in one buffer for all), its size and whether it
// is a folder; paths, URLs and decoded names are made when a row is asked for.
class FolderSizeScan
{
public:
    FolderSizeScan() = default;
    explicit FolderSizeScan(QString folder) : m_folder(std::move(folder)) {}

    // Adds an item by its raw name; `sort` puts the items in their order afterwards.
    void add(QByteArrayView name, bool isDirectory, qint64 size = 0);
    // Adds `bytes` to the size of the item at `index`, in the order of adding.
    void addSize(qsizetype index, qint64 bytes) { m_items[size_t(index)].size += bytes; }
    void setDirectory(qsizetype index) { m_items[size_t(index)].isDirectory = 1; }
    // Largest first, equal sizes by name; also sums the total.
    void sort();

    const QString &folder() const { return m_folder; }
    qsizetype size() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    qint64 total() const { return m_total; }

    QByteArrayView rawName(qsizetype row) const;
    QString name(qsizetype row) const;
    QString path(qsizetype row) const;
    qint64 sizeAt(qsizetype row) const { return m_items[size_t(row)].size; }
    bool isDirectory(qsizetype row) const { return m_items[size_t(row)].isDirectory; }
    // The whole row, with its path and URL.
    FolderSizeEntry entry(qsizetype row) const;
    // Every row; for small scans and tests.
    QList<FolderSizeEntry> entries() const;

    bool operator==(const FolderSizeScan &other) const;

private:
    // 16 bytes an item: where its name lies in m_names, and what it measured.
    struct Item
    {
        qint64 size = 0;
        quint64 nameStart : 47;
        quint64 nameLength : 16;
        quint64 isDirectory : 1;
    };
    bool isBefore(const Item &a, const Item &b) const;

    QString m_folder;
    QByteArray m_names;
    std::vector<Item> m_items;
    qint64 m_total = 0;
};

// The bytes of the regular files below `folder`, walked as scan walks.
qint64 folderSize(const QString &folder, bool showHidden, int threads = 0,
                  std::stop_token stop = {});

} // namespace Core
