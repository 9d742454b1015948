#include "platform/fake_file_system.h"

#include <QFileInfo>

#include <cerrno>

namespace Platform {

FakeFileSystem::FakeFileSystem()
{
    setFileSystem(this);
}

FakeFileSystem::~FakeFileSystem()
{
    setFileSystem(nullptr);
}

int FakeFileSystem::renameNoReplace(const QString &from, const QString &to)
{
    ++m_renameCount;
    if (m_beforeRename)
        m_beforeRename(from, to);
    if (m_renameError != 0)
        return m_renameError;
    return localFileSystem().renameNoReplace(from, to);
}

int FakeFileSystem::copyFile(const QString &from, const QString &to)
{
    if (!m_failingCopy.isEmpty() && QFileInfo(from).fileName() == m_failingCopy)
        return EIO;
    return localFileSystem().copyFile(from, to);
}

int FakeFileSystem::makeDirectory(const QString &path, mode_t mode)
{
    return localFileSystem().makeDirectory(path, mode);
}

int FakeFileSystem::makeSymbolicLink(const QByteArray &target, const QString &path)
{
    return localFileSystem().makeSymbolicLink(target, path);
}

int FakeFileSystem::makeFifo(const QString &path, mode_t mode)
{
    return localFileSystem().makeFifo(path, mode);
}

int FakeFileSystem::copyUserAttributes(const QString &from, const QString &to)
{
    return localFileSystem().copyUserAttributes(from, to);
}

int FakeFileSystem::removeEntry(const QString &path)
{
    return localFileSystem().removeEntry(path);
}

} // namespace Platform
