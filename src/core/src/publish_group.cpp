#include "publish_group.h"

#include "file_tree.h"

#include <QHash>

namespace Core {

Result<PartialItem> PublishGroup::reserve(const QString &folder, const QString &name)
{
    auto place = m_folders.find(folder);
    if (place == m_folders.end()) {
        Result<PartialFolder> opened = PartialFolder::open(m_fileSystem, folder);
        if (!opened)
            return Unexpected{opened.error()};
        place = m_folders.emplace(folder, std::move(*opened)).first;
    }
    return place->second.add(name, std::nullopt);
}

void PublishGroup::add(PartialItem partial, qint64 bytes, PartialItem::NameChooser target,
                       Named named, QString firstChoice)
{
    m_waiting.push_back(
        {std::move(partial), std::move(target), std::move(named), std::move(firstChoice)});
    m_bytes += bytes;
    if (qsizetype(m_waiting.size()) >= maxItems || m_bytes >= maxBytes)
        nameAll();
}

void PublishGroup::nameAll()
{
    std::vector<Waiting> waiting = std::exchange(m_waiting, {});
    m_bytes = 0;
    m_targetFolders.clear();
    // A copy that failed half-way handed over what it wrote as well; it is waited for
    // here, with no harm done.
    const int written = m_writes.waitAll();
    std::vector<Result<QString>> names;
    for (Waiting &copy : waiting) {
        if (written)
            names.push_back(failFromErrno(QStringLiteral("Could not write the new item"), written));
        else
            names.push_back(copy.partial.publish(copy.target, PartialItem::Flush::AlreadyDone,
                                                 copy.firstChoice));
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
