#pragma once

#include "core/file_item.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace Core {

// The most recent listings of up to 64 folders, so that a folder seen before shows at
// once while it is listed again in the background. Never reads the disk and never
// judges freshness; the least recently used listing leaves first. Main thread only.
//
// Listings run in the background and may finish out of order, so every listing takes a
// start number before it reads the disk and hands it back when it stores: a listing
// that started before the one already stored under the same key is dropped, never
// replacing what a later look at the folder found.
class FileListCache
{
public:
    static constexpr qint64 capacity = 64;

    std::optional<QList<FileItem>> items(const QString &folder, bool showHidden);
    // The number a listing takes before it reads the disk.
    quint64 startListing() { return ++m_started; }
    // Stores a listing that took `startedAt`; returns false when a listing started later
    // is already stored under the key (the older one is dropped).
    bool store(const QList<FileItem> &items, const QString &folder, bool showHidden,
               quint64 startedAt);
    // Stores a listing read just now.
    void store(const QList<FileItem> &items, const QString &folder, bool showHidden)
    {
        store(items, folder, showHidden, startListing());
    }

    qsizetype count() const { return m_entries.size(); }

private:
    struct Entry
    {
        QList<FileItem> items;
        qint64 lastUsed = 0;
        quint64 startedAt = 0;
    };

    static QString key(const QString &folder, bool showHidden);
    void evictBeyondCapacity();

    QHash<QString, Entry> m_entries;
    qint64 m_tick = 0;
    quint64 m_started = 0;
};

} // namespace Core
