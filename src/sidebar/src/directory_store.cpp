#include "sidebar/directory_store.h"

#include "core/canonical_text.h"
#include "core/localized_text.h"
#include "core/logging.h"
#include "sidebar/directories_file.h"

#include "platform/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>

#include <algorithm>

namespace Sidebar {

using Core::RegisteredDirectory;

namespace {

using Directories = QList<RegisteredDirectory>;

template <typename List> auto *findFirst(List &directories, const QUuid &id)
{
    using Pointer = decltype(&directories[0]);
    for (auto &directory : directories) {
        if (directory.id == id)
            return &directory;
        if (Pointer found = findFirst(directory.children, id))
            return found;
    }
    return Pointer{nullptr};
}

// Direct members are checked before any deeper folder, at every level.
std::optional<RegisteredDirectory> removeFrom(Directories &directories, const QUuid &id)
{
    for (qsizetype i = 0; i < directories.size(); ++i) {
        if (directories[i].id == id)
            return directories.takeAt(i);
    }
    for (auto &directory : directories) {
        if (auto removed = removeFrom(directory.children, id))
            return removed;
    }
    return std::nullopt;
}

qsizetype indexOf(const Directories &directories, const QUuid &id)
{
    const auto it = std::find_if(directories.cbegin(), directories.cend(),
                                 [&](const RegisteredDirectory &d) { return d.id == id; });
    return it == directories.cend() ? -1 : it - directories.cbegin();
}

QString fallbackCategoryName()
{
    return Core::localizedText(QStringLiteral("基本"), QStringLiteral("group|General"));
}

} // namespace

DirectoryStore::DirectoryStore(const QString &baseDir, DefaultCategoryName defaultCategoryName,
                               QObject *parent)
    : QObject(parent), m_baseDir(baseDir),
      m_filePath(QDir(baseDir).filePath(QStringLiteral("directories.json"))),
      m_iconsDir(QDir(baseDir).filePath(QStringLiteral("Icons"))),
      m_defaultCategoryName(defaultCategoryName ? std::move(defaultCategoryName)
                                                : DefaultCategoryName(fallbackCategoryName))
{
    // The file lists the user's folders, so it lives in a folder of this user's alone.
    // A folder that cannot be made shows up as a failed save, which is logged.
    (void)Platform::ensurePrivateFolder(baseDir);
    QDir().mkpath(m_iconsDir);
    load();
}

QString DirectoryStore::defaultBaseDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Olvenbrook");
}

void DirectoryStore::load()
{
    QFile file(m_filePath);
    if (!file.exists()) {
        m_categories = {defaultCategory()};
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadableFileOnDisk = true;
        m_categories = {defaultCategory()};
        return;
    }
    const QByteArray content = file.readAll();
    if (auto categories = decodeCategories(content)) {
        m_categories = std::move(*categories);
        // Repeated ids are renewed in memory only; the next save stores the new ones.
        renewDuplicateIds(m_categories);
        if (migrateSymbolNames(m_categories))
            (void)save();
        return;
    }
    if (auto directories = decodeFlatDirectories(content)) {
        SidebarCategory general = defaultCategory();
        renewDuplicateIds(*directories);
        general.directories = std::move(*directories);
        m_categories = {general};
        (void)save();
        return;
    }
    m_unreadableFileOnDisk = true;
    m_categories = {defaultCategory()};
}

SidebarCategory DirectoryStore::defaultCategory() const
{
    return SidebarCategory::make(m_defaultCategoryName());
}

Core::Result<void> DirectoryStore::keepUnreadableFileAside()
{
    if (!m_unreadableFileOnDisk)
        return {};
    if (!QFileInfo::exists(m_filePath)) {
        m_unreadableFileOnDisk = false;
        return {};
    }
    QString aside = m_filePath + QStringLiteral(".broken");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".broken-%1").arg(n);
    if (!QFile::rename(m_filePath, aside))
        return Core::fail(QStringLiteral("cannot keep the unreadable file aside"));
    qCWarning(lcSidebar) << "kept an unreadable registered-folder file aside as" << aside;
    m_unreadableFileOnDisk = false;
    return {};
}

Core::Result<void> DirectoryStore::save()
{
    auto written = [this]() -> Core::Result<void> {
        if (auto aside = keepUnreadableFileAside(); !aside)
            return aside;
        // Created 0600 in a 0700 folder from the start: never readable by others, not
        // even while being written.
        int error = Platform::ensurePrivateFolder(m_baseDir);
        if (error == 0)
            error = Platform::writePrivateFile(m_baseDir, QStringLiteral("directories.json"),
                                               encodeCategories(m_categories));
        if (error != 0)
            return Core::fail(QString::fromLocal8Bit(std::strerror(error)), error);
        return {};
    }();
    if (!written)
        qCWarning(lcSidebar).noquote()
            << QStringLiteral("登録ディレクトリの保存に失敗: %1").arg(written.error().message);
    return written;
}

Core::Result<void> DirectoryStore::change(const std::function<void()> &edit)
{
    Q_EMIT categoriesAboutToChange();
    edit();
    auto saved = save();
    Q_EMIT categoriesChanged();
    return saved;
}

QString DirectoryStore::iconFilePath(const std::optional<QString> &iconFile) const
{
    if (!iconFile || !isPlainIconFileName(*iconFile))
        return {};
    return QDir(m_iconsDir).filePath(*iconFile);
}

void DirectoryStore::removeIconFile(const std::optional<QString> &iconFile) const
{
    const QString path = iconFilePath(iconFile);
    if (!path.isEmpty())
        QFile::remove(path);
}

SidebarCategory *DirectoryStore::category(const QUuid &id)
{
    const auto it = std::find_if(m_categories.begin(), m_categories.end(),
                                 [&](const SidebarCategory &c) { return c.id == id; });
    return it == m_categories.end() ? nullptr : &*it;
}

std::optional<RegisteredDirectory> DirectoryStore::directory(const QUuid &id) const
{
    if (id.isNull())
        return std::nullopt;
    for (const auto &category : m_categories) {
        if (const RegisteredDirectory *found = findFirst(category.directories, id))
            return *found;
    }
    return std::nullopt;
}

std::optional<RegisteredDirectory> DirectoryStore::directoryForPath(const QString &path) const
{
    const QString wanted = Core::standardizedPath(path);
    for (const auto &category : m_categories) {
        for (const auto &top : category.directories) {
            if (Core::isCanonicallyEqual(top.path, wanted))
                return top;
            for (const auto &child : top.children) {
                if (Core::isCanonicallyEqual(child.path, wanted))
                    return child;
            }
        }
    }
    return std::nullopt;
}

std::optional<RegisteredDirectory> DirectoryStore::firstDirectory() const
{
    for (const auto &category : m_categories) {
        if (!category.directories.isEmpty())
            return category.directories.first();
    }
    return std::nullopt;
}

std::optional<RegisteredDirectory> DirectoryStore::topLevelDirectory(const QUuid &containing) const
{
    for (const auto &category : m_categories) {
        for (const auto &top : category.directories) {
            if (top.id == containing || indexOf(top.children, containing) >= 0)
                return top;
        }
    }
    return std::nullopt;
}

std::optional<QUuid> DirectoryStore::parentId(const QUuid &childId) const
{
    std::optional<QUuid> parent;
    std::function<bool(const Directories &)> walk = [&](const Directories &directories) {
        for (const auto &directory : directories) {
            if (indexOf(directory.children, childId) >= 0) {
                parent = directory.id;
                return true;
            }
            if (walk(directory.children))
                return true;
        }
        return false;
    };
    for (const auto &category : m_categories) {
        if (walk(category.directories))
            break;
    }
    return parent;
}

std::optional<QString> DirectoryStore::existingDirectoryPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return Core::standardizedPath(QFileInfo(path).absoluteFilePath());
}

std::optional<SidebarCategory> DirectoryStore::addCategory(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    (void)change([&] { m_categories.append(SidebarCategory::make(trimmed)); });
    return m_categories.last();
}

void DirectoryStore::renameCategory(const QUuid &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    SidebarCategory *found = category(id);
    if (trimmed.isEmpty() || !found)
        return;
    (void)change([&] { found->name = trimmed; });
}

// Icon files go only once the file no longer names them, so a failed save never
// leaves the file on disk pointing at icons that are gone.
void DirectoryStore::deleteCategory(QUuid id)
{
    const SidebarCategory *found = category(id);
    const std::optional<SidebarCategory> removed = found ? std::optional(*found) : std::nullopt;
    const auto saved = change(
        [&] { m_categories.removeIf([&](const SidebarCategory &c) { return c.id == id; }); });
    if (!removed || !saved)
        return;
    removeIconFile(removed->customIconFile);
    for (const auto &directory : removed->directories)
        removeIconFiles(directory);
}

void DirectoryStore::moveCategory(QUuid id, qsizetype toIndex)
{
    const auto it = std::find_if(m_categories.cbegin(), m_categories.cend(),
                                 [&](const SidebarCategory &c) { return c.id == id; });
    if (it == m_categories.cend())
        return;
    const qsizetype from = it - m_categories.cbegin();
    (void)change([&] {
        SidebarCategory moving = m_categories.takeAt(from);
        if (from < toIndex)
            --toIndex;
        m_categories.insert(std::clamp<qsizetype>(toIndex, 0, m_categories.size()), moving);
    });
}

bool DirectoryStore::addDirectory(const QString &path, std::optional<QUuid> categoryId,
                                  std::optional<qsizetype> index)
{
    const auto standardized = existingDirectoryPath(path);
    if (!standardized)
        return false;
    SidebarCategory *target = categoryId ? category(*categoryId) : nullptr;
    if (!target && !m_categories.isEmpty())
        target = &m_categories.first();
    const bool taken =
        target && std::any_of(target->directories.cbegin(), target->directories.cend(),
                              [&](const RegisteredDirectory &d) {
                                  return Core::isCanonicallyEqual(d.path, *standardized);
                              });
    if (taken)
        return false;
    (void)change([&] {
        if (!target) {
            m_categories.append(defaultCategory());
            target = &m_categories.first();
        }
        const qsizetype at = index ? std::clamp<qsizetype>(*index, 0, target->directories.size())
                                   : target->directories.size();
        target->directories.insert(at, RegisteredDirectory::make(*standardized));
    });
    return true;
}

RegisteredDirectory *DirectoryStore::findDirectory(const QUuid &id)
{
    for (auto &category : m_categories) {
        if (RegisteredDirectory *found = findFirst(category.directories, id))
            return found;
    }
    return nullptr;
}

bool DirectoryStore::updateDirectory(const QUuid &id,
                                     const std::function<void(RegisteredDirectory &)> &edit)
{
    RegisteredDirectory *found = findDirectory(id);
    if (!found)
        return false;
    (void)change([&] { edit(*found); });
    return true;
}

void DirectoryStore::setDisplayName(const QUuid &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    updateDirectory(id, [&](RegisteredDirectory &directory) {
        directory.displayName = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    });
}

void DirectoryStore::followMoves(const Core::ItemMoves &moves)
{
    std::function<bool(Directories &)> follow = [&](Directories &directories) {
        bool changed = false;
        for (auto &directory : directories) {
            if (auto moved = Core::movedPath(directory.path, moves)) {
                directory.path = *moved;
                changed = true;
            }
            changed |= follow(directory.children);
        }
        return changed;
    };
    QList<SidebarCategory> followed = m_categories;
    bool changed = false;
    for (auto &category : followed)
        changed |= follow(category.directories);
    if (changed)
        (void)change([&] { m_categories = std::move(followed); });
}

void DirectoryStore::moveDirectory(QUuid id, QUuid intoId)
{
    if (id == intoId)
        return;
    const auto moving = directory(id);
    const auto target = directory(intoId);
    if (!moving || !target || moving->contains(intoId) || indexOf(target->children, id) >= 0)
        return;
    (void)change([&] {
        if (auto removed = removeDirectory(id))
            findDirectory(intoId)->children.append(*removed);
    });
}

void DirectoryStore::moveDirectory(QUuid id, QUuid parentId, qsizetype index)
{
    if (id == parentId)
        return;
    const auto moving = directory(id);
    const auto parent = directory(parentId);
    if (!moving || !parent || moving->contains(parentId))
        return;
    const qsizetype from = indexOf(parent->children, id);
    if (from >= 0 && from < index)
        --index;
    (void)change([&] {
        auto removed = removeDirectory(id);
        if (!removed)
            return;
        auto &children = findDirectory(parentId)->children;
        children.insert(std::clamp<qsizetype>(index, 0, children.size()), *removed);
    });
}

void DirectoryStore::moveDirectoryToCategory(QUuid id, QUuid categoryId,
                                             std::optional<qsizetype> index)
{
    const SidebarCategory *target = category(categoryId);
    if (!target)
        return;
    const qsizetype from = indexOf(target->directories, id);
    if ((from >= 0 && !index) || !directory(id))
        return;
    (void)change([&] {
        auto removed = removeDirectory(id);
        if (!removed)
            return;
        SidebarCategory *into = category(categoryId);
        qsizetype at = index.value_or(into->directories.size());
        if (index && from >= 0 && from < *index)
            --at;
        into->directories.insert(std::clamp<qsizetype>(at, 0, into->directories.size()), *removed);
    });
}

std::optional<RegisteredDirectory> DirectoryStore::removeDirectory(const QUuid &id)
{
    for (auto &category : m_categories) {
        if (auto removed = removeFrom(category.directories, id))
            return removed;
    }
    return std::nullopt;
}

void DirectoryStore::removeIconFiles(const RegisteredDirectory &directory) const
{
    removeIconFile(directory.customIconFile);
    for (const auto &child : directory.children)
        removeIconFiles(child);
}

void DirectoryStore::deleteDirectory(QUuid id)
{
    std::optional<RegisteredDirectory> removed;
    const auto saved = change([&] { removed = removeDirectory(id); });
    if (removed && saved)
        removeIconFiles(*removed);
}

} // namespace Sidebar
