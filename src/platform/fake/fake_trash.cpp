#include "platform/fake_trash.h"

#include <cerrno>

namespace Platform {

FakeTrash::FakeTrash() : m_fileSystem(makeLocalFileSystem()) {}

FakeTrash::~FakeTrash() = default;

TrashOutcome FakeTrash::moveToTrash(const QString &path)
{
    if (const auto failing = m_failing.constFind(path); failing != m_failing.cend())
        return {*failing, std::nullopt};
    const QString slot = folder() + QLatin1Char('/') + QString::number(m_next++);
    if (const int error = m_fileSystem->makeDirectory(slot, 0700))
        return {error, std::nullopt};
    const QString location = slot + path.mid(path.lastIndexOf(QLatin1Char('/')));
    if (const int error = m_fileSystem->renameNoReplace(path, location))
        return {error, std::nullopt};
    m_former.insert(location, path);
    return {0, m_reportsLocations ? std::optional<QString>(location) : std::nullopt};
}

int FakeTrash::putBack(const QString &trashedPath, const QString &formerPath)
{
    if (m_former.value(trashedPath) != formerPath)
        return ENOENT;
    if (const int error = m_fileSystem->renameNoReplace(trashedPath, formerPath))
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
