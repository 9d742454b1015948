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
class FileListCache
{
public:
    static constexpr qint64 capacity = 64;

    static FileListCache &shared();

    std::optional<QList<FileItem>> items(const QString &folder, bool showHidden);
    void store(const QList<FileItem> &items, const QString &folder, bool showHidden);

    qsizetype count() const { return m_entries.size(); }

private:
    struct Entry
    {
        QList<FileItem> items;
        qint64 lastUsed = 0;
    };

    static QString key(const QString &folder, bool showHidden);

    QHash<QString, Entry> m_entries;
    qint64 m_tick = 0;
};

} // namespace Core
