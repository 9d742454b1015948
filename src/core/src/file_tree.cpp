#include "file_tree.h"

#include "core/url_path.h"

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
int openPlace(FileSystem &fileSystem, const QString &path, Place &place,
              OpenFolders *folders = nullptr)
{
    const QString clean = UrlPath::standardized(path);
    const std::optional<QString> parent = UrlPath::parentFolder(clean);
    if (!parent)
        return EINVAL;
    place.name = PathCodec::encode(clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1));
    if (!folders)
        return fileSystem.openDirectory(*parent, place.owned);
    int error = 0;
    place.folder = folders->open(*parent, error);
    return error;
}

// Opens a folder found by an earlier status, and checks that it is still that folder:
// one swapped in between is not walked.
int openSameFolder(FileSystem &fileSystem, const Directory &parent, const QByteArray &name,
                   const EntryStatus &expected, Directory &folder)
{
    if (const int error = fileSystem.openDirectoryAt(parent, name, folder))
        return error;
    EntryStatus opened;
    if (const int error = fileSystem.statusAt(folder, {}, Links::DontFollow, opened))
        return error;
    return opened.isSameEntry(expected) ? 0 : EBUSY;
}

class Copier
{
public:
    Copier(FileSystem &fileSystem, OperationProgress *progress, Platform::PendingWrites *pending)
        : m_fileSystem(fileSystem), m_progress(progress), m_pending(pending)
    {
    }

    CopyOutcome copy(const Directory &from, const QByteArray &fromName, const Directory &to,
                     const QByteArray &toName, const QString &path)
    {
        CopyOutcome outcome;
        outcome.copied.name = fromName;
        if (m_progress && m_progress->isCancelled())
            return failed(outcome, ECANCELED, path);
        EntryStatus &status = outcome.copied.status;
        if (const int error = m_fileSystem.statusAt(from, fromName, Links::DontFollow, status))
            return failed(outcome, error, path);
        if (status.isDirectory())
            return copyFolder(std::move(outcome), from, to, toName, path);
        int error = EOPNOTSUPP;
        if (status.isRegularFile())
            error = m_fileSystem.copyFileAt(from, fromName, to, toName, counter(), m_pending);
        else if (status.isSymbolicLink())
            error = copyLink(from, fromName, to, toName);
        else if (status.isFifo())
            error = m_fileSystem.makeFifoAt(to, toName, status.mode & 0777);
        outcome.createdTarget = error == 0;
        return error == 0 ? outcome : failed(outcome, error, path);
    }

private:
    Platform::FileSystem::CopyProgress counter() const
    {
        if (!m_progress)
            return {};
        return [progress = m_progress](qint64 bytes) {
            progress->addBytesDone(bytes);
            return !progress->isCancelled();
        };
    }

    static CopyOutcome failed(CopyOutcome &outcome, int error, const QString &path)
    {
        outcome.failure = {error, path};
        return outcome;
    }

    int copyLink(const Directory &from, const QByteArray &fromName, const Directory &to,
                 const QByteArray &toName)
    {
        QByteArray target;
        if (const int error = m_fileSystem.readLinkAt(from, fromName, target))
            return error;
        return m_fileSystem.makeSymbolicLinkAt(target, to, toName);
    }

    CopyOutcome copyFolder(CopyOutcome outcome, const Directory &from, const Directory &to,
                           const QByteArray &toName, const QString &path)
    {
        // Owner access while filling the folder; its own permissions come last.
        if (const int error = m_fileSystem.makeDirectoryAt(to, toName, 0700))
            return failed(outcome, error, path);
        outcome.createdTarget = true;
        Directory source;
        Directory target;
        DirectoryNames names;
        int error =
            openSameFolder(m_fileSystem, from, outcome.copied.name, outcome.copied.status, source);
        if (error == 0)
            error = m_fileSystem.openDirectoryAt(to, toName, target);
        if (error == 0)
            error = m_fileSystem.readDirectory(source, names);
        if (error != 0)
            return failed(outcome, error, path);
        for (const QByteArray &name : names) {
            CopyOutcome inner =
                copy(source, name, target, name, UrlPath::childPath(path, PathCodec::decode(name)));
            if (inner.failure) {
                outcome.failure = inner.failure;
                return outcome;
            }
            outcome.copied.children.push_back(std::move(inner.copied));
        }
        (void)m_fileSystem.copyUserAttributes(source, target);
        if (const int modeError =
                m_fileSystem.changeMode(target, outcome.copied.status.mode & 01777))
            return failed(outcome, modeError, path);
        if (m_pending)
            m_pending->addFolder(target.release());
        return outcome;
    }

    FileSystem &m_fileSystem;
    OperationProgress *m_progress;
    Platform::PendingWrites *m_pending;
};

class Remover
{
public:
    Remover(FileSystem &fileSystem, dev_t device) : m_fileSystem(fileSystem), m_device(device) {}

    // Everything below and the entry itself, on the tree's own file system.
    WalkError removeAll(const Directory &parent, const QByteArray &name, const QString &path)
    {
        EntryStatus status;
        if (const int error = m_fileSystem.statusAt(parent, name, Links::DontFollow, status))
            return {error, path};
        if (status.device != m_device)
            return {EXDEV, path};
        if (!status.isDirectory())
            return removeEntry(parent, name, EntryKind::File, path);
        Directory folder;
        DirectoryNames names;
        int error = openSameFolder(m_fileSystem, parent, name, status, folder);
        if (error == 0)
            error = m_fileSystem.readDirectory(folder, names);
        WalkError first = error ? WalkError{error, path} : WalkError{};
        for (const QByteArray &inner : names) {
            const WalkError innerError =
                removeAll(folder, inner, UrlPath::childPath(path, PathCodec::decode(inner)));
            if (!first)
                first = innerError;
        }
        const WalkError own = removeEntry(parent, name, EntryKind::Folder, path);
        return first ? first : own;
    }

    // Only the copied entries that are unchanged since they were copied.
    WalkError removeCopied(const Directory &parent, const CopiedEntry &copied, const QString &path)
    {
        EntryStatus now;
        if (const int error = m_fileSystem.statusAt(parent, copied.name, Links::DontFollow, now))
            return {error, path};
        if (!copied.status.isDirectory()) {
            if (!now.isUnchangedSince(copied.status))
                return {EBUSY, path};
            return removeEntry(parent, copied.name, EntryKind::File, path);
        }
        Directory folder;
        if (const int error =
                openSameFolder(m_fileSystem, parent, copied.name, copied.status, folder))
            return {error, path};
        WalkError first;
        for (const CopiedEntry &child : copied.children) {
            const WalkError innerError = removeCopied(
                folder, child, UrlPath::childPath(path, PathCodec::decode(child.name)));
            if (!first)
                first = innerError;
        }
        const WalkError own = removeEntry(parent, copied.name, EntryKind::Folder, path);
        return first ? first : own;
    }

private:
    WalkError removeEntry(const Directory &parent, const QByteArray &name, EntryKind kind,
                          const QString &path)
    {
        const int error = m_fileSystem.removeAt(parent, name, kind);
        return error ? WalkError{error, path} : WalkError{};
    }

    FileSystem &m_fileSystem;
    dev_t m_device;
};

} // namespace

bool exists(FileSystem &fileSystem, const QString &path)
{
    EntryStatus status;
    return fileSystem.status(path, Links::DontFollow, status) == 0;
}

bool isFolder(FileSystem &fileSystem, const QString &path)
{
    EntryStatus status;
    return fileSystem.status(path, Links::DontFollow, status) == 0 && status.isDirectory();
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

const Directory *OpenFolders::open(const QString &path, int &error)
{
    error = 0;
    if (const auto kept = m_folders.find(path); kept != m_folders.end())
        return &kept->second;
    Directory folder;
    error = m_fileSystem.openDirectory(path, folder);
    if (error)
        return nullptr;
    if (m_folders.size() >= maxKept)
        m_folders.clear();
    return &m_folders.emplace(path, std::move(folder)).first->second;
}

CopyOutcome copyTree(FileSystem &fileSystem, const QString &source, const QString &target,
                     OperationProgress *progress, Platform::PendingWrites *pending,
                     OpenFolders *sourceFolders)
{
    Place from;
    Place to;
    CopyOutcome outcome;
    if (const int error = openPlace(fileSystem, source, from, sourceFolders))
        outcome.failure = {error, source};
    else if (const int targetError = openPlace(fileSystem, target, to))
        outcome.failure = {targetError, target};
    else
        outcome =
            Copier(fileSystem, progress, pending)
                .copy(*from.folder, from.name, *to.folder, to.name, UrlPath::standardized(source));
    return outcome;
}

namespace {

qint64 sizeBelow(FileSystem &fileSystem, const Directory &parent, const QByteArray &name)
{
    EntryStatus status;
    if (fileSystem.statusAt(parent, name, Links::DontFollow, status) != 0)
        return 0;
    if (!status.isDirectory())
        return status.isRegularFile() ? status.size : 0;
    Directory folder;
    DirectoryNames names;
    if (openSameFolder(fileSystem, parent, name, status, folder) != 0 ||
        fileSystem.readDirectory(folder, names) != 0)
        return 0;
    qint64 total = 0;
    for (const QByteArray &inner : names)
        total += sizeBelow(fileSystem, folder, inner);
    return total;
}

} // namespace

qint64 treeSize(FileSystem &fileSystem, const QString &path, OpenFolders *folders)
{
    Place place;
    if (openPlace(fileSystem, path, place, folders) != 0)
        return 0;
    return sizeBelow(fileSystem, *place.folder, place.name);
}

WalkError removeTree(FileSystem &fileSystem, const QString &path)
{
    Place place;
    EntryStatus status;
    int error = openPlace(fileSystem, path, place);
    if (error == 0)
        error = fileSystem.statusAt(*place.folder, place.name, Links::DontFollow, status);
    if (error != 0)
        return {error, path};
    return Remover(fileSystem, status.device)
        .removeAll(*place.folder, place.name, UrlPath::standardized(path));
}

int syncFolder(FileSystem &fileSystem, const QString &path)
{
    Directory folder;
    if (const int error = fileSystem.openDirectory(path, folder))
        return error;
    return Platform::syncFile(folder.fd());
}

WalkError removeCopied(FileSystem &fileSystem, const QString &path, const CopiedEntry &copied)
{
    Place place;
    if (const int error = openPlace(fileSystem, path, place))
        return {error, path};
    Remover remover(fileSystem, copied.status.device);
    return remover.removeCopied(*place.folder, copied, UrlPath::standardized(path));
}

} // namespace Core::FileTree
