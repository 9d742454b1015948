#include "platform/fake_trash.h"

#include <cerrno>

namespace Platform {

FakeTrash::FakeTrash() : m_fileSystem(makeLocalFileSystem()) {}

// Results are ignored: each item still held is renamed to "item" inside its slot.
FakeTrash::~FakeTrash()
{
    // The folder is removed by names read as text: an item trashed under a name that is
    // not UTF-8 is first given one that reads back, so that nothing is left in /tmp.
    for (auto held = m_former.cbegin(); held != m_former.cend(); ++held) {
        const QString &location = held.key();
        const QString slot = location.left(location.lastIndexOf(QLatin1Char('/')));
        (void)m_fileSystem->renameNoReplace(location, slot + QStringLiteral("/item"));
    }
}

// The temporary folder is created on first use.
QString FakeTrash::folder() const
{
    if (!m_folder)
        m_folder.emplace();
    return m_folder->path();
}

TrashOutcome FakeTrash::moveToTrash(const QString &path)
{
    if (const auto failing = m_failing.constFind(path); failing != m_failing.cend())
        return failFromErrno(QStringLiteral("trash"), *failing);
    // The slot number advances even if a later step fails. The first item, /home/u/a.txt, goes to
    // <folder>/0/a.txt.
    const QString slot = folder() + QLatin1Char('/') + QString::number(m_next++);
    if (Result<void> made = m_fileSystem->makeDirectory(slot, 0700); !made)
        return Unexpected{made.error()};
    const QString location = slot + path.mid(path.lastIndexOf(QLatin1Char('/')));
    if (Result<void> moved = m_fileSystem->renameNoReplace(path, location); !moved)
        return Unexpected{moved.error()};
    m_former.insert(location, path);
    // The location is returned only when the fake is set to report locations.
    return m_reportsLocations ? std::optional<QString>(location) : std::nullopt;
}

Result<void> FakeTrash::putBack(const QString &trashedPath, const QString &formerPath)
{
    // An item comes back only to the exact path it was trashed from, otherwise ENOENT. When the
    // rename fails, the record is kept.
    if (m_former.value(trashedPath) != formerPath)
        return failFromErrno(QStringLiteral("put back"), ENOENT);
    if (Result<void> moved = m_fileSystem->renameNoReplace(trashedPath, formerPath); !moved)
        return Unexpected{moved.error()};
    m_former.remove(trashedPath);
    return {};
}

std::optional<QString> FakeTrash::originalPath(const QString &trashedPath)
{
    const auto found = m_former.constFind(trashedPath);
    return found == m_former.cend() ? std::nullopt : std::optional<QString>(*found);
}

} // namespace Platform
