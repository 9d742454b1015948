#pragma once

#include "platform/file_system.h"

#include <functional>

namespace Platform {

// Passes every call to the real file system, except where a test asked a primitive to
// fail or to run a hook first (for example to create a target between the free-name
// search and the rename). Installs itself as the process's file system while it lives.
class FakeFileSystem final : public FileSystem
{
public:
    FakeFileSystem();
    ~FakeFileSystem() override;

    // Every rename fails with this errno (0 passes renames through).
    void setRenameError(int error) { m_renameError = error; }
    // Copies of a file whose name is `fileName` fail with EIO.
    void failCopiesOf(const QString &fileName) { m_failingCopy = fileName; }
    // Runs before each rename, with its arguments.
    void setBeforeRename(std::function<void(const QString &, const QString &)> hook)
    {
        m_beforeRename = std::move(hook);
    }

    int renameCount() const { return m_renameCount; }

    int renameNoReplace(const QString &from, const QString &to) override;
    int copyFile(const QString &from, const QString &to) override;
    int makeDirectory(const QString &path, mode_t mode) override;
    int makeSymbolicLink(const QByteArray &target, const QString &path) override;
    int makeFifo(const QString &path, mode_t mode) override;
    int copyUserAttributes(const QString &from, const QString &to) override;
    int removeEntry(const QString &path) override;

private:
    int m_renameError = 0;
    int m_renameCount = 0;
    QString m_failingCopy;
    std::function<void(const QString &, const QString &)> m_beforeRename;
};

} // namespace Platform
