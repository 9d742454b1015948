#pragma once

#include "platform/file_system.h"
#include "platform/trash.h"

#include <QHash>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>

namespace Platform {

// A Trash inside a folder of its own: items are renamed into it under numbered names
// and remembered for putting back. Chosen paths can be made to fail.
class FakeTrash final : public Trash
{
public:
    FakeTrash();
    ~FakeTrash() override;

    // Made at the first use: a test's child process that is killed before it trashes
    // anything leaves no folder behind.
    QString folder() const;
    // Trashing the path fails with `error`.
    void failTrashingOf(const QString &path, int error = EACCES) { m_failing.insert(path, error); }
    // Successes without a reported location (some trash services give none).
    void setReportsLocations(bool reports) { m_reportsLocations = reports; }

    TrashOutcome moveToTrash(const QString &path) override;
    Result<void> putBack(const QString &trashedPath, const QString &formerPath) override;
    std::optional<QString> originalPath(const QString &trashedPath) override;

private:
    mutable std::optional<QTemporaryDir> m_folder;
    std::unique_ptr<FileSystem> m_fileSystem;
    QHash<QString, QString> m_former;
    QHash<QString, int> m_failing;
    bool m_reportsLocations = true;
    int m_next = 1;
};

} // namespace Platform
