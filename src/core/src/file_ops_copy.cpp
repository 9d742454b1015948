#include "core/file_ops.h"

#include "core/url_path.h"

#include "batch_walk.h"
#include "file_tree.h"
#include "partial_item.h"
#include "publish_group.h"

#include "platform/file_system.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

namespace Core {
namespace {

// The bytes a batch of copies will write, for its progress. With `statuses`, the status
// of each source read on the way goes there, in their order (none for one that could not
// be read), so that the copy need not read it again.
void countBytes(Platform::FileSystem &fileSystem, const QStringList &sources,
                OperationProgress *progress,
                std::vector<std::optional<Platform::EntryStatus>> *statuses = nullptr)
{
    if (!progress)
        return;
    FileTree::OpenFolders folders(fileSystem);
    std::optional<Platform::EntryStatus> status;
    for (const QString &source : sources) {
        progress->addBytesTotal(
            FileTree::treeSize(fileSystem, source, &folders, statuses ? &status : nullptr));
        if (statuses)
            statuses->push_back(status);
    }
}

} // namespace

// Failures are reported as they happen; the copies go into `done` as they are named, in
// the order of their items.
BatchOutcome<QString> FileOps::copyEach(
    const QStringList &items, OperationProgress *progress,
    const std::function<std::optional<ItemFailure>(const QString &item, PublishGroup &group,
                                                   const CopyNamed &named)> &copyOne)
{
    BatchOutcome<QString> outcome;
    PublishGroup group(m_fileSystem);
    // A file that went from a folder while it was copied is a failure of its own.
    const CopyNamed named = [&outcome](ItemOutcome<QString> copy,
                                       const FileTree::CopiedEntry &copied) {
        if (auto *failure = std::get_if<ItemFailure>(&copy))
            addFailure(outcome, std::move(*failure));
        else
            outcome.done.append(std::get<QString>(std::move(copy)));
        for (const QString &gone : copied.vanished)
            addFailure(outcome, ItemFailure::of(gone, ENOENT));
    };
    forEachItem(items, progress, outcome, [&](const QString &item) {
        if (std::optional<ItemFailure> failure = copyOne(item, group, named))
            addFailure(outcome, std::move(*failure));
    });
    group.nameAll();
    return outcome;
}

std::optional<ItemFailure> FileOps::copyToFreeName(const QString &source, const QString &folder,
                                                   NameRule rule, OperationProgress *progress,
                                                   PublishGroup &group, const CopyNamed &named,
                                                   const Platform::EntryStatus *sourceStatus)
{
    const QString name = lastComponent(source);
    const auto target = [this, name, folder, rule] {
        return rule == NameRule::FreeName ? uniquePath(name, folder) : duplicatePath(name, folder);
    };
    const QString firstChoice =
        rule == NameRule::FreeName ? UrlPath::childPath(folder, name) : QString();
    return copyAndPublish(source, folder, target, progress, group, named,
                          {firstChoice, sourceStatus});
}

// The copy is made under a hidden name beside its place, or for a file where the file
// system allows, as a file with no name at all, and gets its name only once it is whole
// and on the disk, so a copy cut short, by a failure or by the program being killed,
// never looks like a finished one.
std::optional<ItemFailure> FileOps::copyAndPublish(const QString &source, const QString &folder,
                                                   std::function<QString()> target,
                                                   OperationProgress *progress, PublishGroup &group,
                                                   const CopyNamed &named, const CopyHints &hints)
{
    const FileTree::CopyPlaces places{&group.pendingWrites(), &group.sourceFolders(),
                                      &group.targetFolders(), hints.sourceStatus};
    const QString name = lastComponent(source);
    std::optional<PartialItem> partial;
    auto copied = std::make_shared<FileTree::CopiedEntry>();
    // A file with no name needs neither a hidden name made beside its place nor a rename.
    if (hints.sourceStatus && hints.sourceStatus->isRegularFile() &&
        group.makesUnnamedFiles(folder)) {
        const Result<PartialFolder *> place = group.partialFolder(folder);
        if (!place)
            return ItemFailure{source, place.error(), {}};
        FileTree::UnnamedCopy copy =
            FileTree::copyFileUnnamed(m_fileSystem, source, folder, progress, places);
        if (copy.failure.error.code == EOPNOTSUPP) {
            group.noUnnamedFiles(folder);
        } else if (copy.failure) {
            return ItemFailure{source, copy.failure.error, copy.failure.path};
        } else {
            partial.emplace((*place)->adoptUnnamed(name, copy.fd));
            *copied = std::move(copy.copied);
        }
    }
    if (!partial) {
        Result<PartialItem> reserved = group.reserve(folder, name);
        if (!reserved)
            return ItemFailure{source, reserved.error(), {}};
        FileTree::CopyOutcome copy =
            FileTree::copyTree(m_fileSystem, source, reserved->path(), progress, places);
        if (copy.createdTarget)
            reserved->made();
        // The hidden name is no entry of the user's to report.
        if (copy.failure)
            return ItemFailure{source, copy.failure.error,
                               copy.failure.path == reserved->path() ? QString()
                                                                     : copy.failure.path};
        partial.emplace(std::move(*reserved));
        *copied = std::move(copy.copied);
    }
    const qint64 bytes = FileTree::bytesOf(*copied);
    group.add(
        std::move(*partial), bytes, std::move(target),
        [source, copied, named](Result<QString> path) {
            if (path)
                named(*path, *copied);
            else
                named(ItemFailure{source, path.error(), {}}, *copied);
        },
        hints.firstChoice);
    return std::nullopt;
}

BatchOutcome<QString> FileOps::duplicateItems(const QStringList &items, OperationProgress *progress)
{
    countBytes(m_fileSystem, items, progress);
    const BatchOutcome<QString> outcome = copyEach(
        items, progress,
        [&](const QString &path, PublishGroup &group,
            const CopyNamed &named) -> std::optional<ItemFailure> {
            const QString item = UrlPath::standardized(path);
            const std::optional<QString> parent = UrlPath::parentFolder(item);
            if (!parent)
                return ItemFailure::of(path, EINVAL);
            if (!FileTree::exists(m_fileSystem, item))
                return ItemFailure::of(path, ENOENT);
            return copyToFreeName(item, *parent, NameRule::CopyName, progress, group, named);
        });
    if (!outcome.done.isEmpty())
        announceChange();
    return outcome;
}

BatchOutcome<QString> FileOps::copyItems(const QStringList &items, const QString &folder,
                                         OperationProgress *progress)
{
    const QString destination = UrlPath::standardized(folder);
    // Each source's status is read once, while the bytes are counted when they are.
    std::vector<std::optional<Platform::EntryStatus>> counted;
    countBytes(m_fileSystem, items, progress, &counted);
    size_t index = 0;
    const BatchOutcome<QString> outcome =
        copyEach(items, progress,
                 [&](const QString &source, PublishGroup &group,
                     const CopyNamed &named) -> std::optional<ItemFailure> {
                     const size_t item = index++;
                     Platform::Result<Platform::EntryStatus> status =
                         item < counted.size() && counted[item]
                             ? Platform::Result<Platform::EntryStatus>(*counted[item])
                             : m_fileSystem.status(source, Platform::Links::DontFollow);
                     if (!status)
                         return ItemFailure{source, status.error(), {}};
                     // A folder pasted into itself would copy its own copy without end.
                     if (status->isDirectory() &&
                         FileTree::isSameOrInside(m_fileSystem, destination, source))
                         return ItemFailure::intoItself(source);
                     return copyToFreeName(source, destination, NameRule::FreeName, progress, group,
                                           named, &*status);
                 });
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
            outcome.failures.append(ItemFailure{path, error.error, error.path});
        else
            outcome.done.append(item);
    });
    // A failed delete may still have removed part of a folder.
    if (!outcome.done.isEmpty() || outcome.hasFailures())
        announceChange();
    return outcome;
}

} // namespace Core
