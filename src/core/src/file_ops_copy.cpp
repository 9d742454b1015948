#include "core/file_ops.h"

#include "core/logging.h"
#include "core/url_path.h"

#include "batch_walk.h"
#include "file_tree.h"
#include "partial_item.h"

#include "platform/file_system.h"
#include "platform/trash.h"

#include <QMimeData>
#include <QUrl>

#include <cerrno>

namespace Core {
namespace {

// Makes one copy per source; what could not be copied is reported, not beeped.
template <typename CopyOne>
BatchOutcome<QString> copyEach(const QStringList &sources, OperationProgress *progress,
                               CopyOne copyOne)
{
    BatchOutcome<QString> outcome;
    forEachItem(sources, progress, outcome, [&](const QString &source) {
        auto copy = copyOne(source);
        if (auto *failure = std::get_if<ItemFailure>(&copy))
            addFailure(outcome, std::move(*failure));
        else
            outcome.done.append(std::get<QString>(std::move(copy)));
    });
    return outcome;
}

// The bytes a batch of copies will write, for its progress.
void countBytes(Platform::FileSystem &fileSystem, const QStringList &sources,
                OperationProgress *progress)
{
    if (!progress)
        return;
    for (const QString &source : sources)
        progress->addBytesTotal(FileTree::treeSize(fileSystem, source));
}

} // namespace

FileOps::ItemOutcome<QString> FileOps::copyToFreeName(const QString &source, const QString &folder,
                                                      NameRule rule, OperationProgress *progress)
{
    const QString name = lastComponent(source);
    return copyAndPublish(
        source, folder,
        [&] {
            return rule == NameRule::FreeName ? uniquePath(name, folder)
                                              : duplicatePath(name, folder);
        },
        progress);
}

// The copy is made under a hidden name beside its place and gets its name only once it
// is whole, so a copy cut short, by a failure or by the program being killed, never
// looks like a finished one.
FileOps::ItemOutcome<QString> FileOps::copyAndPublish(const QString &source, const QString &folder,
                                                      const PartialItem::NameChooser &target,
                                                      OperationProgress *progress,
                                                      FileTree::CopiedEntry *copied)
{
    Result<PartialItem> partial = PartialItem::reserve(m_fileSystem, folder, lastComponent(source));
    if (!partial)
        return ItemFailure{source, partial.error().code, {}};
    FileTree::CopyOutcome copy =
        FileTree::copyTree(m_fileSystem, source, partial->path(), progress);
    if (copy.createdTarget)
        partial->made();
    // The hidden name is no entry of the user's to report.
    if (copy.failure)
        return ItemFailure{source, copy.failure.error,
                           copy.failure.path == partial->path() ? QString() : copy.failure.path};
    Result<QString> published = partial->publish(target);
    if (!published)
        return ItemFailure{source, published.error().code, {}};
    if (copied)
        *copied = std::move(copy.copied);
    return *published;
}

BatchOutcome<QString> FileOps::duplicateItems(const QStringList &items, OperationProgress *progress)
{
    countBytes(m_fileSystem, items, progress);
    const BatchOutcome<QString> outcome =
        copyEach(items, progress, [&](const QString &path) -> ItemOutcome<QString> {
            const QString item = UrlPath::standardized(path);
            const std::optional<QString> parent = UrlPath::parentFolder(item);
            if (!parent)
                return ItemFailure{path, EINVAL, {}};
            if (!FileTree::exists(m_fileSystem, item))
                return ItemFailure{path, ENOENT, {}};
            return copyToFreeName(item, *parent, NameRule::CopyName, progress);
        });
    if (!outcome.done.isEmpty())
        announceChange();
    return outcome;
}

BatchOutcome<QString> FileOps::pasteItems(const QString &folder, const QMimeData *pasteboard)
{
    if (!pasteboard || !pasteboard->hasUrls())
        return {};
    QStringList sources;
    for (const QUrl &url : pasteboard->urls()) {
        if (!url.isLocalFile())
            return {};
        sources.append(UrlPath::fromUrl(url));
    }
    return copyItems(sources, folder);
}

BatchOutcome<QString> FileOps::copyItems(const QStringList &items, const QString &folder,
                                         OperationProgress *progress)
{
    const QString destination = UrlPath::standardized(folder);
    countBytes(m_fileSystem, items, progress);
    const BatchOutcome<QString> outcome =
        copyEach(items, progress, [&](const QString &source) -> ItemOutcome<QString> {
            // A folder pasted into itself would copy its own copy without end.
            if (FileTree::isFolder(m_fileSystem, source) &&
                FileTree::isSameOrInside(m_fileSystem, destination, source))
                return ItemFailure{source, EINVAL, {}};
            if (!FileTree::exists(m_fileSystem, source))
                return ItemFailure{source, ENOENT, {}};
            return copyToFreeName(source, destination, NameRule::FreeName, progress);
        });
    if (!outcome.done.isEmpty())
        announceChange();
    return outcome;
}

BatchOutcome<TrashRecord> FileOps::trashItems(const QStringList &items, OperationProgress *progress)
{
    BatchOutcome<TrashRecord> outcome;
    bool trashed = false;
    forEachItem(items, progress, outcome, [&](const QString &path) {
        const QString item = UrlPath::standardized(path);
        const Platform::TrashOutcome result = m_trash.moveToTrash(item);
        if (result.error != 0) {
            qCInfo(lcFiles) << "trash failed, errno" << result.error;
            outcome.failures.append({path, result.error, {}});
            return;
        }
        trashed = true;
        if (result.location)
            outcome.done.append({item, *result.location});
    });
    if (trashed)
        announceChange();
    return outcome;
}

BatchOutcome<TrashRecord> FileOps::restoreItems(const QList<TrashRecord> &records)
{
    BatchOutcome<TrashRecord> outcome;
    for (const TrashRecord &record : records) {
        if (const int error = m_trash.putBack(record.trashedPath, record.formerPath))
            outcome.failures.append({record.formerPath, error, {}});
        else
            outcome.done.append(record);
    }
    if (!outcome.done.isEmpty())
        announceChange();
    return outcome;
}

BatchOutcome<QString> FileOps::deleteItemsPermanently(const QStringList &items,
                                                      OperationProgress *progress)
{
    BatchOutcome<QString> outcome;
    forEachItem(items, progress, outcome, [&](const QString &path) {
        const QString item = UrlPath::standardized(path);
        const FileTree::WalkError error = FileTree::removeTree(m_fileSystem, item);
        if (error)
            outcome.failures.append({path, error.error, error.path});
        else
            outcome.done.append(item);
    });
    // A failed delete may still have removed part of a folder.
    if (!outcome.done.isEmpty() || outcome.hasFailures())
        announceChange();
    return outcome;
}

} // namespace Core
