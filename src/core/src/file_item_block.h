#pragma once

#include "core/file_item.h"

#include <QAtomicInt>
#include <QMutex>

#include <forward_list>

namespace Core {

// The records of one listing (or one record made on its own), their names end to end,
// and the folder path every one of them starts with. Freed when the last record that
// points into it goes.
//
// The records and names of a large listing take megabytes that are written once, right
// away: they are mapped with their pages made present in one go, which costs a fraction
// of faulting them in one page at a time, and are given back whole when the block goes,
// so the first listing of a process costs what a repeat does.
struct FileItem::Block
{
    // A block for `count` records whose tails take at most `tailUnits` characters in
    // all. Its count of references starts at `count`: each record is handed out once.
    Block(QString folderPath, qsizetype count, qsizetype tailUnits);
    ~Block();
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    // Keeps `extra` as long as the block lives; safe on several threads at once.
    const Extra *keep(Extra extra)
    {
        const QMutexLocker lock(&extrasMutex);
        return &extras.emplace_front(std::move(extra));
    }

    QAtomicInt references;
    bool immortal = false; // the block of the empty record, never freed
    bool mapped = false;
    const QString folder;
    Record *records = nullptr;
    char16_t *tails = nullptr;
    size_t storageBytes = 0;
    QMutex extrasMutex;
    std::forward_list<Extra> extras; // nodes never move; none made for most blocks
};

inline QStringView FileItem::Record::tailView() const
{
    return {block->tails + tail, qsizetype(tailLength)};
}

} // namespace Core
