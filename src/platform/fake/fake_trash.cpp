#include "platform/fake_trash.h"

#include "platform/file_system.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace Platform {

FakeTrash::FakeTrash(const QString &folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    setTrash(this);
}

FakeTrash::~FakeTrash()
{
    setTrash(nullptr);
}

TrashOutcome FakeTrash::moveToTrash(const QString &path)
{
    if (m_failing.contains(path))
        return {EACCES, std::nullopt};
    const QString slot = m_folder + QLatin1Char('/') + QString::number(m_next++);
    QDir().mkpath(slot);
    const QString location = slot + QLatin1Char('/') + QFileInfo(path).fileName();
    if (const int error = localFileSystem().renameNoReplace(path, location))
        return {error, std::nullopt};
    m_former.insert(location, path);
    return {0, m_reportsLocations ? std::optional<QString>(location) : std::nullopt};
}

int FakeTrash::putBack(const QString &trashedPath, const QString &formerPath)
{
    if (const int error = localFileSystem().renameNoReplace(trashedPath, formerPath))
        return error;
    m_former.remove(trashedPath);
    return 0;
}

std::optional<QString> FakeTrash::originalPath(const QString &trashedPath)
{
    const auto found = m_former.constFind(trashedPath);
    return found == m_former.cend() ? std::nullopt : std::optional<QString>(*found);
}

} // namespace Platform
