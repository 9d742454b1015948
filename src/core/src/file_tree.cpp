#include "file_tree.h"

#include "core/url_path.h"

#include "folder_levels.h"

#include "platform/native_file.h"
#include "platform/path_codec.h"

#include <cerrno>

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

class Copier
{
public:
    Copier(FileSystem &fileSystem, OperationProgress *progress, Platform::PendingWrites *pending)
        : m_fileSystem(fileSystem), m_progress(progress), m_pending(pending)
    {
    }

    // With `known`, the source's status is not read again.
    CopyOutcome copy(const Directory &from, const QByteArray &fromName, const Directory &to,
                     const QByteArray &toName, const QString &path,
                     const EntryStatus *known = nullptr)
    {
        CopyOutcome outcome;
        outcome.copied.name = fromName;
        if (m_progress && m_progress->isCancelled())
            return failed(outcome, Platform::failFromErrno(path, ECANCELED).error, path);
        if (known) {
            outcome.copied.status = *known;
        } else {
            const Result<EntryStatus> read =
                m_fileSystem.statusAt(from, fromName, Links::DontFollow);
            if (!read)
                return failed(outcome, read.error(), path);
            outcome.copied.status = *read;
        }
        const EntryStatus &status = outcome.copied.status;
        if (status.isDirectory())
            return copyFolder(std::move(outcome), from, to, toName, path);
        // The failure's text is made only for a kind that cannot be copied.
        const Result<void> made =
            status.isRegularFile()
                ? m_fileSystem.copyFileAt(from, fromName, to, toName, counter(), m_pending)
            : status.isSymbolicLink() ? copyLink(from, fromName, to, toName)
            : status.isFifo()         ? m_fileSystem.makeFifoAt(to, toName, status.mode & 0777)
                                      : Platform::failFromErrno(path, EOPNOTSUPP);
        outcome.createdTarget = made.has_value();
        return made ? outcome : failed(outcome, made.error(), path);
    }

    // Counts the bytes copied in `progress` and stops the copy when it is cancelled.
    static Platform::FileSystem::CopyProgress counter(OperationProgress *progress)
    {
        if (!progress)
            return {};
        return [progress](qint64 bytes) {
            progress->addBytesDone(bytes);
            return !progress->isCancelled();
        };
    }

private:
    Platform::FileSystem::CopyProgress counter() const { return counter(m_progress); }

    static CopyOutcome failed(CopyOutcome &outcome, const Platform::Error &error,
                              const QString &path)
    {
        outcome.failure = {error, path};
        return outcome;
    }

    Result<void> copyLink(const Directory &from, const QByteArray &fromName, const Directory &to,
                          const QByteArray &toName)
    {
        const Result<QByteArray> target = m_fileSystem.readLinkAt(from, fromName);
        if (!target)
            return Unexpected{target.error()};
        return m_fileSystem.makeSymbolicLinkAt(*target, to, toName);
    }

    CopyOutcome copyFolder(CopyOutcome outcome, const Directory &from, const Directory &to,
                           const QByteArray &toName, const QString &path)
    {
        // Owner access while filling the folder; its own permissions come last.
        if (const Result<void> made = m_fileSystem.makeDirectoryAt(to, toName, 0700); !made)
            return failed(outcome, made.error(), path);
        outcome.createdTarget = true;
        Result<Directory> source =
            openSameFolder(m_fileSystem, from, outcome.copied.name, outcome.copied.status);
        if (!source)
            return failed(outcome, source.error(), path);
        Result<Directory> target = m_fileSystem.openDirectoryAt(to, toName);
        if (!target)
            return failed(outcome, target.error(), path);
        const Result<DirectoryNames> names = m_fileSystem.readDirectory(*source);
        if (!names)
            return failed(outcome, names.error(), path);
        for (const QByteArray &name : *names) {
            CopyOutcome inner = copy(*source, name, *target, name,
                                     UrlPath::childPath(path, PathCodec::decode(name)));
            if (inner.failure) {
                outcome.failure = inner.failure;
                return outcome;
            }
            outcome.copied.children.push_back(std::move(inner.copied));
        }
        (void)m_fileSystem.copyUserAttributes(*source, *target);
        if (const Result<void> moded =
                m_fileSystem.changeMode(*target, outcome.copied.status.mode & 01777);
            !moded)
            return failed(outcome, moded.error(), path);
        if (m_pending)
            m_pending->addFolder(target->release());
        return outcome;
    }

    FileSystem &m_fileSystem;
    OperationProgress *m_progress;
    Platform::PendingWrites *m_pending;
};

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

    // Only the copied entries that are unchanged since they were copied.
    WalkError removeCopied(const Directory &parent, const CopiedEntry &copied, const QString &path)
    {
        const Result<EntryStatus> now =
            m_fileSystem.statusAt(parent, copied.name, Links::DontFollow);
        if (!now)
            return {now.error(), path};
        if (!copied.status.isDirectory()) {
            if (!now->isUnchangedSince(copied.status))
                return {Platform::failFromErrno(path, EBUSY).error, path};
            return removeEntry(parent, copied.name, EntryKind::File, path);
        }
        const Result<Directory> folder =
            openSameFolder(m_fileSystem, parent, copied.name, copied.status);
        if (!folder)
            return {folder.error(), path};
        WalkError first;
        for (const CopiedEntry &child : copied.children) {
            const WalkError innerError = removeCopied(
                *folder, child, UrlPath::childPath(path, PathCodec::decode(child.name)));
            if (!first)
                first = innerError;
        }
        const WalkError own = removeEntry(parent, copied.name, EntryKind::Folder, path);
        return first ? first : own;
    }

private:
    // A folder being emptied: its entries, the next one to remove, its name in the folder
    // above, and where its path ends in m_path.
    struct Level : FolderLevel
    {
        DirectoryNames names;
        qsizetype next = 0;
        QByteArray name;
        qsizetype pathSize = 0;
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
            return note(removeEntry(parent, name, EntryKind::File, here()));
        Result<Directory> folder = openSameFolder(m_fileSystem, parent, name, *status);
        if (!folder) {
            note({folder.error(), here()});
            return note(removeEntry(parent, name, EntryKind::Folder, here()));
        }
        Result<DirectoryNames> names = m_fileSystem.readDirectory(*folder);
        if (!names)
            note({names.error(), here()});
        m_levels.enter({{std::move(*folder), *status},
                        names ? std::move(*names) : DirectoryNames(),
                        0,
                        name,
                        m_path.size()});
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
        note(removeEntry(parent, name, EntryKind::Folder, here()));
    }

    WalkError removeEntry(const Directory &parent, const QByteArray &name, EntryKind kind,
                          const QString &path)
    {
        const Result<void> removed = m_fileSystem.removeAt(parent, name, kind);
        return removed ? WalkError{} : WalkError{removed.error(), path};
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
        outcome = Copier(fileSystem, progress, places.pending)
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
        *from.folder, from.name, **to, Copier::counter(progress), places.pending);
    if (!copied) {
        outcome.failure = {copied.error(), path};
        return outcome;
    }
    outcome.fd = *copied;
    outcome.copied = {from.name, *places.sourceStatus, {}};
    return outcome;
}

namespace {

qint64 sizeBelow(FileSystem &fileSystem, const Directory &parent, const QByteArray &name,
                 std::optional<EntryStatus> *own = nullptr)
{
    const Result<EntryStatus> status = fileSystem.statusAt(parent, name, Links::DontFollow);
    if (own && status)
        *own = *status;
    if (!status)
        return 0;
    if (!status->isDirectory())
        return status->isRegularFile() ? status->size : 0;
    const Result<Directory> folder = openSameFolder(fileSystem, parent, name, *status);
    if (!folder)
        return 0;
    const Result<DirectoryNames> names = fileSystem.readDirectory(*folder);
    if (!names)
        return 0;
    qint64 total = 0;
    for (const QByteArray &inner : *names)
        total += sizeBelow(fileSystem, *folder, inner);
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
    return Platform::syncFile(folder->fd());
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
