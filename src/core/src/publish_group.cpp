/*
 * Implements PublishGroup's batching. reserve and partialFolder take hidden places from one
 * PartialFolder per target folder, and that folder stays open for the batch. add queues each
 * finished copy and names the queue once a limit is reached. nameWaiting waits for the pending
 * writes, then publishes the queued copies in their order. flushAndTell then syncs each of their
 * folders once and hands every outcome to its callback.
 */
#include "publish_group.h"

#include "file_tree.h"

#include <QHash>

namespace Core {

Result<PartialFolder *> PublishGroup::partialFolder(const QString &folder)
{
    // Each folder is opened at most once for the group's life. A failed open is not remembered, so
    // the next call for that folder tries again.
    auto place = m_folders.find(folder);
    if (place == m_folders.end()) {
        Result<PartialFolder> opened = PartialFolder::open(m_fileSystem, folder);
        if (!opened)
            return Unexpected{opened.error()};
        place = m_folders.emplace(folder, std::move(*opened)).first;
    }
    return &place->second;
}

Result<PartialItem> PublishGroup::reserve(const QString &folder, const QString &name)
{
    const Result<PartialFolder *> place = partialFolder(folder);
    if (!place)
        return Unexpected{place.error()};
    return (*place)->add(name, std::nullopt);
}

void PublishGroup::add(PartialItem partial, qint64 bytes, PartialItem::NameChooser target,
                       Named named, QString firstChoice)
{
    if (partial.isUnnamed())
        ++m_unnamed;
    m_waiting.push_back(
        {std::move(partial), std::move(target), std::move(named), std::move(firstChoice)});
    m_bytes += bytes;
    // The item count also holds copies that are named but not yet told. For example, 4095 named
    // plus this one waiting reaches maxItems, which names and flushes them all.
    if (qsizetype(m_named.size() + m_waiting.size()) >= maxItems || m_bytes >= maxBytes)
        nameAll();
    else if (m_unnamed >= maxUnnamed)
        nameWaiting();
}

void PublishGroup::nameAll()
{
    nameWaiting();
    flushAndTell();
}

void PublishGroup::nameWaiting()
{
    std::vector<Waiting> waiting = std::exchange(m_waiting, {});
    m_unnamed = 0;
    m_bytes = 0;
    m_targetFolders.clear();
    // A copy that failed half-way handed over what it wrote as well; it is waited for
    // here, with no harm done.
    const int written = m_writes.waitAll();
    // One write error fails the whole group. No copy is published, and each one gets a failure
    // built from that error code.
    for (Waiting &copy : waiting) {
        Result<QString> path =
            written ? failFromErrno(QStringLiteral("Could not write the new item"), written)
                    : copy.partial.publish(copy.target, PartialItem::Flush::AlreadyDone,
                                           copy.firstChoice);
        m_named.push_back({copy.partial.folder(), std::move(path), std::move(copy.named)});
    }
}

// The new names on the disk as well, before anybody relies on them: a move removes its
// source next.
void PublishGroup::flushAndTell()
{
    QHash<QString, int> synced;
    for (NamedCopy &copy : std::exchange(m_named, {})) {
        // A folder is synced once per round, and only for a copy that succeeded. A sync error then
        // turns every successful copy in that folder into a failure.
        if (copy.path && !synced.contains(copy.folder))
            synced.insert(copy.folder, FileTree::syncFolder(m_fileSystem, copy.folder));
        if (const int error = synced.value(copy.folder); error && copy.path)
            copy.path = failFromErrno(QStringLiteral("Could not write the new name"), error);
        copy.named(std::move(copy.path));
    }
}

} // namespace Core
