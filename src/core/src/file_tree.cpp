#include "file_tree.h"

#include "core/url_path.h"

#include "folder_levels.h"
#include "tree_copier.h"

#include "platform/path_codec.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace Core::FileTree {
namespace {

using Platform::Directory;
using Platform::DirectoryNames;
using Platform::EntryKind;
using Platform::EntryStatus;
using Platform::FileSystem;
using Platform::Links;
using Platform::Result;
using Platform::Unexpected;
namespace PathCodec = Platform::PathCodec;

// The open parent folder of a path and the entry's name in it. Not to be moved: `folder`
// may point at `owned`.
struct Place
{
    Place() = default;
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;

    Directory owned;
    const Directory *folder = &owned;
    QByteArray name;
};

// With `folders`, the parent folder is taken from there.
Result<void> openPlace(FileSystem &fileSystem, const QString &path, Place &place,
                       OpenFolders *folders = nullptr)
{
    const QString clean = UrlPath::standardized(path);
    const std::optional<QString> parent = UrlPath::parentFolder(clean);
    if (!parent)
        return Platform::failFromErrno(QStringLiteral("open the folder of ") + path, EINVAL);
    place.name = PathCodec::encode(clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1));
    if (folders) {
        const Result<const Directory *> kept = folders->open(*parent);
        if (!kept)
            return Unexpected{kept.error()};
        place.folder = *kept;
        return {};
    }
    Result<Directory> folder = fileSystem.openDirectory(*parent);
    if (!folder)
        return Unexpected{folder.error()};
    place.owned = std::move(*folder);
    return {};
}

class Remover
{
public:
    Remover(FileSystem &fileSystem, dev_t device)
        : m_fileSystem(fileSystem), m_device(device), m_levels(fileSystem)
    {
    }

    // Everything below and the entry itself, on the tree's own file system. Goes on past
    // failures and returns the first, and stops where a folder closed on the way down is
    // no longer the folder it was.
    WalkError removeAll(const Directory &parent, const QByteArray &name, const QString &path)
    {
        m_first = {};
        m_levels.clear();
        m_path = PathCodec::encode(path);
        removeOrEnter(parent, name);
        while (!m_levels.isEmpty()) {
            Level &level = m_levels.deepest();
            if (level.next == level.names.size()) {
                leaveFolder(parent);
                continue;
            }
            const QByteArray inner = level.names.at(level.next++);
            m_path.truncate(level.pathSize);
            m_path += '/' + inner;
            removeOrEnter(level.folder, inner);
        }
        return m_first;
    }

    // Only the copied entries that are unchanged since they were copied, the same way.
    WalkError removeCopied(const Directory &parent, const CopiedEntry &copied, const QString &path)
    {
        m_first = {};
        m_levels.clear();
        m_path = PathCodec::encode(path);
        removeCopiedOrEnter(parent, copied);
        while (!m_levels.isEmpty()) {
            Level &level = m_levels.deepest();
            const std::vector<CopiedEntry> &children = level.copied->children;
            if (size_t(level.next) == children.size()) {
                leaveFolder(parent);
                continue;
            }
            const CopiedEntry &child = children[size_t(level.next++)];
            m_path.truncate(level.pathSize);
            m_path.append('/').append(child.name);
            removeCopiedOrEnter(level.folder, child);
        }
        return m_first;
    }

private:
    // A folder being emptied: its entries (as read, or as copied), the next one to remove,
    // its name in the folder above, and where its path ends in m_path.
    struct Level : FolderLevel
    {
        DirectoryNames names;
        qsizetype next = 0;
        QByteArray name;
        qsizetype pathSize = 0;
        const CopiedEntry *copied = nullptr;
    };

    void note(const WalkError &error)
    {
        if (!m_first)
            m_first = error;
    }
    QString here() const { return PathCodec::decode(m_path); }

    // Removes the entry `name` of `parent` (at m_path), or, for a folder, starts on its
    // entries; the folder itself goes once they are gone.
    void removeOrEnter(const Directory &parent, const QByteArray &name)
    {
        const Result<EntryStatus> status = m_fileSystem.statusAt(parent, name, Links::DontFollow);
        if (!status)
            return note({status.error(), here()});
        if (status->device != m_device)
            return note({Platform::failFromErrno(here(), EXDEV).error, here()});
        if (!status->isDirectory())
            return note(removeEntry(parent, name, EntryKind::File));
        Result<Directory> folder = openSameFolder(m_fileSystem, parent, name, *status);
        if (!folder) {
            note({folder.error(), here()});
            return note(removeEntry(parent, name, EntryKind::Folder));
        }
        Result<DirectoryNames> names = m_fileSystem.readDirectory(*folder);
        if (!names)
            note({names.error(), here()});
        m_levels.enter({{std::move(*folder), *status},
                        names ? std::move(*names) : DirectoryNames(),
                        0,
                        name,
                        m_path.size(),
                        nullptr});
    }

    // Removes the copied entry `copied` of `parent` (at m_path) unless it changed since,
    // or, for a folder, starts on its copied entries; the folder itself goes once they
    // are gone.
    void removeCopiedOrEnter(const Directory &parent, const CopiedEntry &copied)
    {
        const Result<EntryStatus> now =
            m_fileSystem.statusAt(parent, copied.name, Links::DontFollow);
        if (!now)
            return note({now.error(), here()});
        if (!copied.status.isDirectory()) {
            if (!now->isUnchangedSince(copied.status))
                return note({Platform::failFromErrno(here(), EBUSY).error, here()});
            return note(removeEntry(parent, copied.name, EntryKind::File));
        }
        Result<Directory> folder = openSameFolder(m_fileSystem, parent, copied.name, copied.status);
        if (!folder)
            return note({folder.error(), here()});
        m_levels.enter(
            {{std::move(*folder), copied.status}, {}, 0, copied.name, m_path.size(), &copied});
    }

    // The deepest folder is empty as far as it goes: it is removed from the folder above
    // it (`top` for the walk's own entry).
    void leaveFolder(const Directory &top)
    {
        const QByteArray name = m_levels.deepest().name;
        const qsizetype pathSize = m_levels.deepest().pathSize;
        const Result<void> left = m_levels.leave();
        if (!left) {
            // Moved elsewhere meanwhile: nothing above is removed through it.
            note({left.error(), PathCodec::decode(m_path.first(m_levels.deepest().pathSize))});
            m_levels.clear();
            return;
        }
        m_path.truncate(pathSize);
        const Directory &parent = m_levels.isEmpty() ? top : m_levels.deepest().folder;
        note(removeEntry(parent, name, EntryKind::Folder));
    }

    // The entry at m_path. Its path is decoded only for a failure: a path a tree
    // thousands deep is long, and decoding it for each entry would make the walk's time
    // grow with the square of the depth.
    WalkError removeEntry(const Directory &parent, const QByteArray &name, EntryKind kind)
    {
        const Result<void> removed = m_fileSystem.removeAt(parent, name, kind);
        return removed ? WalkError{} : WalkError{removed.error(), here()};
    }

    FileSystem &m_fileSystem;
    dev_t m_device;
    WalkError m_first;
    // The folders being emptied, the deepest last.
    FolderLevels<Level> m_levels;
    // The path of the entry at hand, encoded: one buffer for the whole walk.
    QByteArray m_path;
};

} // namespace

CopiedEntry::~CopiedEntry()
{
    std::vector<CopiedEntry> left = std::move(children);
    while (!left.empty()) {
        CopiedEntry last = std::move(left.back());
        left.pop_back();
        std::move(last.children.begin(), last.children.end(), std::back_inserter(left));
    }
}

qint64 bytesOf(const CopiedEntry &copied)
{
    qint64 bytes = 0;
    std::vector<const CopiedEntry *> left{&copied};
    while (!left.empty()) {
        const CopiedEntry *entry = left.back();
        left.pop_back();
        if (entry->status.isRegularFile())
            bytes += entry->status.size;
        for (const CopiedEntry &child : entry->children)
            left.push_back(&child);
    }
    return bytes;
}

bool exists(FileSystem &fileSystem, const QString &path)
{
    return fileSystem.status(path, Links::DontFollow).has_value();
}

bool isFolder(FileSystem &fileSystem, const QString &path)
{
    const Result<EntryStatus> status = fileSystem.status(path, Links::DontFollow);
    return status && status->isDirectory();
}

bool isSameOrInside(FileSystem &fileSystem, const QString &path, const QString &folder)
{
    const Platform::Result<QString> realFolder = fileSystem.realPath(folder);
    if (!realFolder)
        return UrlPath::isDescendant(path, folder);
    const Platform::Result<QString> realTarget = fileSystem.realPath(path);
    if (!realTarget)
        return UrlPath::isDescendant(path, folder);
    return UrlPath::isDescendant(*realTarget, *realFolder);
}

Result<const Directory *> OpenFolders::open(const QString &path)
{
    if (const auto kept = m_folders.find(path); kept != m_folders.end())
        return &kept->second;
    Result<Directory> folder = m_fileSystem.openDirectory(path);
    if (!folder)
        return Unexpected{folder.error()};
    if (m_folders.size() >= maxKept)
        m_folders.clear();
    return &m_folders.emplace(path, std::move(*folder)).first->second;
}

CopyOutcome copyTree(FileSystem &fileSystem, const QString &source, const QString &target,
                     OperationProgress *progress, const CopyPlaces &places)
{
    CopyOutcome outcome;
    Place from;
    Place to;
    if (const Result<void> opened = openPlace(fileSystem, source, from, places.sourceFolders);
        !opened)
        outcome.failure = {opened.error(), source};
    else if (const Result<void> targetOpened =
                 openPlace(fileSystem, target, to, places.targetFolders);
             !targetOpened)
        outcome.failure = {targetOpened.error(), target};
    else
        outcome = TreeCopier(fileSystem, progress, places.pending)
                      .copy(*from.folder, from.name, *to.folder, to.name,
                            UrlPath::standardized(source), places.sourceStatus);
    return outcome;
}

UnnamedCopy copyFileUnnamed(FileSystem &fileSystem, const QString &source, const QString &folder,
                            OperationProgress *progress, const CopyPlaces &places)
{
    Q_ASSERT(places.sourceStatus && places.sourceStatus->isRegularFile() && places.targetFolders);
    UnnamedCopy outcome;
    const QString path = UrlPath::standardized(source);
    if (progress && progress->isCancelled()) {
        outcome.failure = {Platform::failFromErrno(path, ECANCELED).error, path};
        return outcome;
    }
    Place from;
    if (const Result<void> opened = openPlace(fileSystem, source, from, places.sourceFolders);
        !opened) {
        outcome.failure = {opened.error(), source};
        return outcome;
    }
    // The folder's own failure is no entry of the user's to report.
    const Result<const Directory *> to = places.targetFolders->open(folder);
    if (!to) {
        outcome.failure = {to.error(), QString()};
        return outcome;
    }
    const Result<int> copied = fileSystem.copyFileAnonymouslyAt(
        *from.folder, from.name, **to, TreeCopier::counter(progress), places.pending);
    if (!copied) {
        outcome.failure = {copied.error(), path};
        return outcome;
    }
    outcome.fd = *copied;
    outcome.copied = CopiedEntry(from.name, *places.sourceStatus);
    return outcome;
}

namespace {

// A folder whose bytes are being counted: its entries and the next one to count.
struct SizeLevel : FolderLevel
{
    DirectoryNames names;
    qsizetype next = 0;
};

void enterToCount(FileSystem &fileSystem, FolderLevels<SizeLevel> &levels, const Directory &parent,
                  const QByteArray &name, const EntryStatus &status)
{
    Result<Directory> folder = openSameFolder(fileSystem, parent, name, status);
    if (!folder)
        return;
    Result<DirectoryNames> names = fileSystem.readDirectory(*folder);
    if (names)
        levels.enter({{std::move(*folder), status}, std::move(*names), 0});
}

// Walks folder by folder with only the deepest few open, as the copy that follows does.
qint64 sizeBelow(FileSystem &fileSystem, const Directory &parent, const QByteArray &name,
                 std::optional<EntryStatus> *own)
{
    const Result<EntryStatus> status = fileSystem.statusAt(parent, name, Links::DontFollow);
    if (own && status)
        *own = *status;
    if (!status)
        return 0;
    if (!status->isDirectory())
        return status->isRegularFile() ? status->size : 0;
    FolderLevels<SizeLevel> levels(fileSystem);
    enterToCount(fileSystem, levels, parent, name, *status);
    qint64 total = 0;
    while (!levels.isEmpty()) {
        SizeLevel &level = levels.deepest();
        if (level.next == level.names.size()) {
            // A folder above that was swapped meanwhile ends the count.
            if (!levels.leave())
                break;
            continue;
        }
        const QByteArray inner = level.names.at(level.next++);
        const Result<EntryStatus> innerStatus =
            fileSystem.statusAt(level.folder, inner, Links::DontFollow);
        if (innerStatus && innerStatus->isDirectory())
            enterToCount(fileSystem, levels, level.folder, inner, *innerStatus);
        else if (innerStatus && innerStatus->isRegularFile())
            total += innerStatus->size;
    }
    return total;
}

} // namespace

qint64 treeSize(FileSystem &fileSystem, const QString &path, OpenFolders *folders,
                std::optional<EntryStatus> *status)
{
    if (status)
        status->reset();
    Place place;
    if (!openPlace(fileSystem, path, place, folders))
        return 0;
    return sizeBelow(fileSystem, *place.folder, place.name, status);
}

WalkError removeTree(FileSystem &fileSystem, const QString &path)
{
    Place place;
    if (const Result<void> opened = openPlace(fileSystem, path, place); !opened)
        return {opened.error(), path};
    const Result<EntryStatus> status =
        fileSystem.statusAt(*place.folder, place.name, Links::DontFollow);
    if (!status)
        return {status.error(), path};
    return Remover(fileSystem, status->device)
        .removeAll(*place.folder, place.name, UrlPath::standardized(path));
}

int syncFolder(FileSystem &fileSystem, const QString &path)
{
    const Result<Directory> folder = fileSystem.openDirectory(path);
    if (!folder)
        return folder.error().code;
    return errorCode(fileSystem.syncFile(folder->fd()));
}

WalkError removeCopied(FileSystem &fileSystem, const QString &path, const CopiedEntry &copied)
{
    Place place;
    if (const Result<void> opened = openPlace(fileSystem, path, place); !opened)
        return {opened.error(), path};
    Remover remover(fileSystem, copied.status.device);
    return remover.removeCopied(*place.folder, copied, UrlPath::standardized(path));
}

} // namespace Core::FileTree
