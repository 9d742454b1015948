#include "core/file_ops.h"

#include "core/notification_center.h"
#include "core/url_path.h"

#include "file_tree.h"

#include "platform/file_system.h"
#include "platform/sound.h"
#include "platform/trash.h"

#include <QMimeData>
#include <QUrl>

#include <cerrno>

namespace Core {
namespace {

constexpr int freeNameAttempts = 8;

void beep()
{
    Platform::systemSound().beep();
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Makes one copy per source, beeping for each that could not be copied.
template <typename Sources, typename CopyOne>
QStringList copyEach(const Sources &sources, CopyOne copyOne)
{
    QStringList copies;
    for (const auto &source : sources) {
        if (const std::optional<QString> copy = copyOne(source))
            copies.append(*copy);
        else
            beep();
    }
    return copies;
}

} // namespace

std::optional<QString> FileOps::copyToFreeName(const QString &source, const QString &folder,
                                               NameRule rule)
{
    const QString name = lastComponent(source);
    for (int attempt = 0; attempt < freeNameAttempts; ++attempt) {
        const QString target =
            rule == NameRule::FreeName ? uniquePath(name, folder) : duplicatePath(name, folder);
        const FileTree::CopyOutcome copy = FileTree::copyTree(m_fileSystem, source, target);
        if (copy.error == 0)
            return target;
        if (copy.createdTarget)
            (void)FileTree::removeTree(m_fileSystem, target);
        if (copy.error != EEXIST || copy.createdTarget)
            return std::nullopt;
    }
    return std::nullopt;
}

QStringList FileOps::duplicateItems(const QStringList &items)
{
    const QStringList copies = copyEach(items, [this](const QString &path) {
        const QString item = UrlPath::standardized(path);
        const std::optional<QString> parent = UrlPath::parentFolder(item);
        return parent && FileTree::exists(item) ? copyToFreeName(item, *parent, NameRule::CopyName)
                                                : std::nullopt;
    });
    if (!copies.isEmpty())
        announceChange();
    return copies;
}

QStringList FileOps::pasteItems(const QString &folder, const QMimeData *pasteboard)
{
    if (!pasteboard || !pasteboard->hasUrls())
        return {};
    const QList<QUrl> urls = pasteboard->urls();
    for (const QUrl &url : urls)
        if (!url.isLocalFile())
            return {};
    const QString destination = UrlPath::standardized(folder);
    const QStringList copies = copyEach(urls, [&](const QUrl &url) {
        const QString source = UrlPath::standardized(url.toLocalFile());
        // A folder pasted into itself would copy its own copy without end.
        const bool intoItself =
            FileTree::isFolder(source) && FileTree::isSameOrInside(destination, source);
        return !intoItself && FileTree::exists(source)
                   ? copyToFreeName(source, destination, NameRule::FreeName)
                   : std::nullopt;
    });
    if (!copies.isEmpty())
        announceChange();
    return copies;
}

QList<TrashRecord> FileOps::trashItems(const QStringList &items)
{
    QList<TrashRecord> records;
    for (const QString &path : items) {
        const QString item = UrlPath::standardized(path);
        const Platform::TrashOutcome outcome = m_trash.moveToTrash(item);
        if (outcome.error != 0)
            beep();
        else if (outcome.location)
            records.append({item, *outcome.location});
    }
    if (!records.isEmpty())
        announceChange();
    return records;
}

QList<TrashRecord> FileOps::restoreItems(const QList<TrashRecord> &records)
{
    QList<TrashRecord> restored;
    for (const TrashRecord &record : records) {
        if (m_trash.putBack(record.trashedPath, record.formerPath) == 0)
            restored.append(record);
        else
            beep();
    }
    if (!restored.isEmpty())
        announceChange();
    return restored;
}

int FileOps::deleteItemsPermanently(const QStringList &items)
{
    int removed = 0;
    for (const QString &path : items) {
        const QString item = UrlPath::standardized(path);
        if (FileTree::exists(item) && FileTree::removeTree(m_fileSystem, item) == 0)
            ++removed;
        else
            beep();
    }
    if (removed > 0)
        announceChange();
    return removed;
}

} // namespace Core
