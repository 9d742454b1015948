#include "platform/fake_file_system.h"

#include "platform/path_codec.h"

#include <QMutexLocker>

namespace Platform {

FakeFileSystem::FakeFileSystem() : m_real(makeLocalFileSystem()) {}

FakeFileSystem::~FakeFileSystem() = default;

void FakeFileSystem::failCall(FileSystemCall call, const QString &path, int error)
{
    m_failures.insert({int(call), path}, error);
}

QString FakeFileSystem::pathOf(const Directory &folder, const QByteArray &name) const
{
    QMutexLocker lock(&m_mutex);
    const QString base = m_directories.value(folder.fd());
    return name.isEmpty() ? base : base + QLatin1Char('/') + PathCodec::decode(name);
}

void FakeFileSystem::remember(const Directory &directory, const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_directories.insert(directory.fd(), path);
}

int FakeFileSystem::intercept(FileSystemCall call, const QString &path)
{
    if (m_beforeCall)
        m_beforeCall(call, path);
    return m_failures.value({int(call), path}, 0);
}

int FakeFileSystem::withDevice(const QString &path, EntryStatus &status, int error) const
{
    if (error != 0 || m_devices.isEmpty())
        return error;
    // The nearest mount point at or above the entry decides its device.
    for (QString at = path; !at.isEmpty(); at.truncate(at.lastIndexOf(QLatin1Char('/')))) {
        if (const auto found = m_devices.constFind(at); found != m_devices.cend()) {
            status.device = *found;
            break;
        }
    }
    return error;
}

int FakeFileSystem::status(const QString &path, Links links, EntryStatus &status)
{
    if (const int error = intercept(FileSystemCall::Status, path))
        return error;
    return withDevice(path, status, m_real->status(path, links, status));
}

Result<QString> FakeFileSystem::realPath(const QString &path)
{
    if (const int error = intercept(FileSystemCall::RealPath, path))
        return failFromErrno(QStringLiteral("realpath"), error);
    return m_real->realPath(path);
}

int FakeFileSystem::renameNoReplace(const QString &from, const QString &to)
{
    ++m_renameCount;
    if (m_beforeRename)
        m_beforeRename(from, to);
    if (const int error = intercept(FileSystemCall::Rename, from))
        return error;
    const auto folderOf = [](const QString &path) { return path.left(path.lastIndexOf(u'/')); };
    if (m_renameError != 0 && folderOf(from) != folderOf(to))
        return m_renameError;
    return m_real->renameNoReplace(from, to);
}

int FakeFileSystem::makeDirectory(const QString &path, mode_t mode)
{
    if (const int error = intercept(FileSystemCall::MakeDirectory, path))
        return error;
    return m_real->makeDirectory(path, mode);
}

int FakeFileSystem::openDirectory(const QString &path, Directory &directory)
{
    if (const int error = intercept(FileSystemCall::OpenDirectory, path))
        return error;
    const int error = m_real->openDirectory(path, directory);
    if (error == 0)
        remember(directory, path);
    return error;
}

int FakeFileSystem::openRegularFile(const QString &path)
{
    if (const int error = intercept(FileSystemCall::OpenFile, path))
        return -error;
    return m_real->openRegularFile(path);
}

Result<qint64> FakeFileSystem::freeSpace(const QString &path)
{
    if (const int error = intercept(FileSystemCall::FreeSpace, path))
        return failFromErrno(QStringLiteral("statvfs"), error);
    if (!m_freeSpace)
        return m_real->freeSpace(path);
    return *m_freeSpace;
}

int FakeFileSystem::statusAt(const Directory &folder, const QByteArray &name, Links links,
                             EntryStatus &status)
{
    const QString path = pathOf(folder, name);
    if (const int error = intercept(FileSystemCall::Status, path))
        return error;
    return withDevice(path, status, m_real->statusAt(folder, name, links, status));
}

int FakeFileSystem::openDirectoryAt(const Directory &folder, const QByteArray &name,
                                    Directory &directory)
{
    const QString path = pathOf(folder, name);
    if (const int error = intercept(FileSystemCall::OpenDirectory, path))
        return error;
    const int error = m_real->openDirectoryAt(folder, name, directory);
    if (error == 0)
        remember(directory, path);
    return error;
}

int FakeFileSystem::readDirectory(const Directory &folder, DirectoryNames &names)
{
    if (const int error = intercept(FileSystemCall::ReadDirectory, pathOf(folder, {})))
        return error;
    const int error = m_real->readDirectory(folder, names);
    if (error == 0 && m_afterReadDirectory)
        m_afterReadDirectory(names);
    return error;
}

int FakeFileSystem::readLinkAt(const Directory &folder, const QByteArray &name, QByteArray &target)
{
    if (const int error = intercept(FileSystemCall::ReadLink, pathOf(folder, name)))
        return error;
    return m_real->readLinkAt(folder, name, target);
}

int FakeFileSystem::copyFileAt(const Directory &from, const QByteArray &fromName,
                               const Directory &to, const QByteArray &toName,
                               const CopyProgress &progress, PendingWrites *pending)
{
    const QString source = pathOf(from, fromName);
    if (const int error = intercept(FileSystemCall::CopyFile, source))
        return error;
    // Each piece written is a call of its own, so that a test can act, or make the copy
    // fail, half-way through a file.
    int failedPiece = 0;
    const CopyProgress piece = [&](qint64 bytes) {
        failedPiece = intercept(FileSystemCall::CopyData, source);
        return failedPiece == 0 && (!progress || progress(bytes));
    };
    const int error = m_real->copyFileAt(from, fromName, to, toName, piece, pending);
    return failedPiece != 0 ? failedPiece : error;
}

int FakeFileSystem::makeDirectoryAt(const Directory &folder, const QByteArray &name, mode_t mode)
{
    if (const int error = intercept(FileSystemCall::MakeDirectory, pathOf(folder, name)))
        return error;
    return m_real->makeDirectoryAt(folder, name, mode);
}

int FakeFileSystem::makeSymbolicLinkAt(const QByteArray &target, const Directory &folder,
                                       const QByteArray &name)
{
    if (const int error = intercept(FileSystemCall::MakeSymbolicLink, pathOf(folder, name)))
        return error;
    return m_real->makeSymbolicLinkAt(target, folder, name);
}

int FakeFileSystem::makeFifoAt(const Directory &folder, const QByteArray &name, mode_t mode)
{
    if (const int error = intercept(FileSystemCall::MakeFifo, pathOf(folder, name)))
        return error;
    return m_real->makeFifoAt(folder, name, mode);
}

int FakeFileSystem::removeAt(const Directory &folder, const QByteArray &name, EntryKind kind)
{
    if (const int error = intercept(FileSystemCall::Remove, pathOf(folder, name)))
        return error;
    return m_real->removeAt(folder, name, kind);
}

int FakeFileSystem::copyUserAttributes(const Directory &from, const Directory &to)
{
    if (const int error = intercept(FileSystemCall::CopyAttributes, pathOf(from, {})))
        return error;
    return m_real->copyUserAttributes(from, to);
}

int FakeFileSystem::changeMode(const Directory &folder, mode_t mode)
{
    if (const int error = intercept(FileSystemCall::ChangeMode, pathOf(folder, {})))
        return error;
    return m_real->changeMode(folder, mode);
}

} // namespace Platform
