#pragma once

#include "core/file_item.h"

#include <QAtomicInt>

#include <cstddef>
#include <utility>
#include <vector>

namespace Core {

// Bytes that grow at their end, for a listing whose size is known only once its folder
// is read. Small, they are on the heap; past a few hundred kilobytes they have pages of
// their own, which the system grows in place or moves without copying, so the buffer
// never holds an old and a new copy of a million records at once. The pages are made
// present a slice ahead of the writing, in one call a slice rather than a fault a page:
// the first listing of a process costs what a repeat does.
class GrowingBytes
{
public:
    GrowingBytes() = default;
    ~GrowingBytes();
    GrowingBytes(const GrowingBytes &) = delete;
    GrowingBytes &operator=(const GrowingBytes &) = delete;

    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Room for `bytes` more at the end, zeroed; gives where it starts. The data may move.
    char *extend(std::size_t bytes);

private:
    void grow(std::size_t needed);

    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_present = 0; // the bytes of the mapping whose pages are in place
    bool m_mapped = false;
};

// The records of one listing (or one record made on its own), their names end to end,
// and the folder path every one of them starts with. Freed when the last record that
// points into it goes. Records are added while the block is made, on one thread; once
// they are handed out nothing in the block changes.
struct FileItem::Block
{
    // The records of a block follow a pointer to it; object pointers are all this wide.
    static constexpr std::size_t linkSize = sizeof(void *);

    explicit Block(QString folderPath);
    ~Block();
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    // The block a record lies in: the records of a block follow a pointer to it.
    static Block &of(const Record &record)
    {
        const auto *first = reinterpret_cast<const char *>(&record - record.index);
        return **reinterpret_cast<Block *const *>(first - linkSize);
    }

    qsizetype count() const { return m_count; }
    Record *records() const { return reinterpret_cast<Record *>(m_records.data() + linkSize); }
    const char *tails() const { return m_tails.data(); }

    // A new record whose tail is `tail` (ASCII, or any text), with its other fields as a
    // Record starts. Its place and earlier records' may move while records are added.
    // False when the block holds as many records or tail bytes as it can count, or the
    // tail is longer than a record holds.
    bool add(QLatin1String tail);
    bool add(QStringView tail);
    Record &last() const { return records()[m_count - 1]; }
    // Keeps `extra` for the last record added.
    void keepForLast(Extra extra);
    const Extra *extraOf(const Record &record) const;

    // Hands the records out: the block goes when the last of them goes.
    QList<FileItem> handOut();

    QAtomicInt references;
    bool immortal = false; // the block of the empty record, never freed
    const QString folder;
    // The folder's part of every record's path hash (FileItem::pathHash).
    const size_t folderHash;

private:
    bool add(const void *tail, qsizetype length, bool wide);

    GrowingBytes m_records; // a pointer to this block, then the records
    GrowingBytes m_tails;
    qsizetype m_count = 0;
    std::vector<std::pair<quint32, Extra>> m_extras; // by record, in the records' order
};

inline FileItem::Block &FileItem::Record::block() const
{
    return Block::of(*this);
}

inline QAnyStringView FileItem::Record::tailView() const
{
    const char *at = block().tails() + tail;
    if (flags & WideTail)
        return QStringView(reinterpret_cast<const char16_t *>(at), qsizetype(tailLength));
    return QLatin1String(at, qsizetype(tailLength));
}

} // namespace Core
