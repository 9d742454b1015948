#include "core/file_ops.h"

#include "core/logging.h"
#include "core/move_destination_store.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"

#include "file_tree.h"

#include "platform/file_system.h"
#include "platform/sound.h"
#include "platform/trash.h"

#include <cerrno>

namespace Core {
namespace {

// Another program may take the free name between the search and the rename; the
// rename then refuses, and a few fresh searches settle it.
constexpr int freeNameAttempts = 8;

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void beep()
{
    Platform::systemSound().beep();
}

} // namespace

FileOps::FileOps() : FileOps(Services{}) {}

FileOps::FileOps(Services services)
    : m_fileSystem(services.fileSystem ? *services.fileSystem : Platform::fileSystem()),
      m_trash(services.trash ? *services.trash : Platform::trash()),
      m_destinations(services.destinations)
{
}

void FileOps::announceChange() const
{
    NotificationCenter::defaultCenter().post(Names::tessalineFilesChanged);
}

bool FileOps::canMoveItems(const QStringList &items, const QString &destination)
{
    for (const QString &item : items)
        if (FileTree::isFolder(item) && FileTree::isSameOrInside(destination, item))
            return false;
    return true;
}

bool FileOps::moveItems(const QStringList &items, const QString &destination)
{
    const QString target = UrlPath::standardized(destination);
    bool moved = false;
    for (const QString &item : items) {
        switch (moveOne(UrlPath::standardized(item), target)) {
        case Outcome::Done:
            moved = true;
            break;
        case Outcome::Failed:
            beep();
            break;
        case Outcome::Skipped:
            break;
        }
    }
    if (moved) {
        if (m_destinations)
            m_destinations->recordMove(target);
        announceChange();
    }
    return moved;
}

FileOps::Outcome FileOps::moveOne(const QString &item, const QString &destination)
{
    if (UrlPath::parentFolder(item) == destination)
        return Outcome::Skipped;
    if (!FileTree::exists(item))
        return Outcome::Failed;
    if (FileTree::isFolder(item) && FileTree::isSameOrInside(destination, item))
        return Outcome::Skipped;
    const QString name = lastComponent(item);
    for (int attempt = 0; attempt < freeNameAttempts; ++attempt) {
        const QString target = uniquePath(name, destination);
        const int error = m_fileSystem.renameNoReplace(item, target);
        if (error == 0)
            return Outcome::Done;
        if (error == EXDEV)
            return moveAcrossDevices(item, target);
        if (error != EEXIST) {
            qCInfo(lcFiles) << "move failed, errno" << error;
            return Outcome::Failed;
        }
    }
    return Outcome::Failed;
}

FileOps::Outcome FileOps::moveAcrossDevices(const QString &item, const QString &target)
{
    // The source goes only after the whole copy exists; a failed copy is removed
    // again and the source stays untouched.
    const FileTree::CopyOutcome copy = FileTree::copyTree(m_fileSystem, item, target);
    if (copy.error != 0) {
        if (copy.createdTarget)
            (void)FileTree::removeTree(m_fileSystem, target);
        qCInfo(lcFiles) << "copy across file systems failed, errno" << copy.error;
        return Outcome::Failed;
    }
    if (const int error = FileTree::removeTree(m_fileSystem, item)) {
        // Everything is at the destination; only part of the source could go.
        qCInfo(lcFiles) << "removing a moved source failed, errno" << error;
        beep();
    }
    return Outcome::Done;
}

std::optional<QString> FileOps::renameToFreeName(const QString &item, const QString &folder,
                                                 const QString &name)
{
    for (int attempt = 0; attempt < freeNameAttempts; ++attempt) {
        const QString target = uniquePath(name, folder);
        const int error = m_fileSystem.renameNoReplace(item, target);
        if (error == 0)
            return target;
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

QStringList FileOps::renameItems(const QList<QPair<QString, QString>> &renames)
{
    QStringList result;
    for (const auto &[path, newName] : renames) {
        const QString name = newName.trimmed();
        if (!isValidFileName(name))
            continue;
        const QString item = UrlPath::standardized(path);
        if (name == lastComponent(item)) {
            result.append(path);
            continue;
        }
        const std::optional<QString> parent = UrlPath::parentFolder(item);
        const std::optional<QString> renamed =
            parent ? renameToFreeName(item, *parent, name) : std::nullopt;
        if (renamed)
            result.append(*renamed);
        else
            beep();
    }
    if (!result.isEmpty())
        announceChange();
    return result;
}

std::optional<QString> FileOps::renameItem(const QString &path, const QString &newName)
{
    const QString name = newName.trimmed();
    const QString item = UrlPath::standardized(path);
    const std::optional<QString> parent = UrlPath::parentFolder(item);
    if (!isValidFileName(name) || !parent) {
        beep();
        return std::nullopt;
    }
    const QString target = UrlPath::standardized(*parent + QLatin1Char('/') + name);
    if (target == item)
        return path;
    if (FileTree::exists(target) || m_fileSystem.renameNoReplace(item, target) != 0) {
        beep();
        return std::nullopt;
    }
    announceChange();
    return target;
}

std::optional<QString> FileOps::newFolder(const QString &folder, const QString &name)
{
    if (!isValidFileName(name)) {
        beep();
        return std::nullopt;
    }
    for (int attempt = 0; attempt < freeNameAttempts; ++attempt) {
        const QString target = uniquePath(name.trimmed(), UrlPath::standardized(folder));
        const int error = m_fileSystem.makeDirectory(target, 0777);
        if (error == 0) {
            announceChange();
            return target;
        }
        if (error != EEXIST)
            break;
    }
    beep();
    return std::nullopt;
}

} // namespace Core
