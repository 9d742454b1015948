#include "publish_group.h"

#include "file_tree.h"
#include "platform/file_system.h"
#include "platform/native_file.h"

#include <QHash>

namespace Core {

namespace {

// 0, or the errno value of the flush of the file system that holds `folder`.
int flushFileSystemOf(Platform::FileSystem &fileSystem, const QString &folder)
{
    Platform::Directory directory;
    if (const int error = fileSystem.openDirectory(folder, directory))
        return error;
    return Platform::syncFileSystemOf(directory.fd());
}

} // namespace

void PublishGroup::add(PartialItem partial, qint64 bytes, PartialItem::NameChooser target,
                       Named named)
{
    m_waiting.push_back({std::move(partial), std::move(target), std::move(named)});
    m_bytes += bytes;
    if (qsizetype(m_waiting.size()) >= maxItems || m_bytes >= maxBytes)
        nameAll();
}

void PublishGroup::nameAll()
{
    std::vector<Waiting> waiting = std::exchange(m_waiting, {});
    m_bytes = 0;
    // One copy alone flushes only its own data, not everything else on its file system.
    const auto flushing =
        waiting.size() == 1 ? PartialItem::Flush::Now : PartialItem::Flush::AlreadyDone;
    QHash<QString, int> flushed;
    std::vector<Result<QString>> names;
    for (Waiting &copy : waiting) {
        const QString &folder = copy.partial.folder();
        if (flushing == PartialItem::Flush::AlreadyDone && !flushed.contains(folder))
            flushed.insert(folder, flushFileSystemOf(m_fileSystem, folder));
        if (const int error = flushed.value(folder))
            names.push_back(failFromErrno(QStringLiteral("Could not write the new item"), error));
        else
            names.push_back(copy.partial.publish(copy.target, flushing));
    }
    // The new names on the disk as well, before anybody relies on them: a move removes
    // its source next.
    QHash<QString, int> synced;
    for (size_t i = 0; i < waiting.size(); ++i) {
        const QString &folder = waiting[i].partial.folder();
        if (names[i] && !synced.contains(folder))
            synced.insert(folder, FileTree::syncFolder(m_fileSystem, folder));
        if (const int error = synced.value(folder); error && names[i])
            names[i] = failFromErrno(QStringLiteral("Could not write the new name"), error);
        waiting[i].named(std::move(names[i]));
    }
}

} // namespace Core
