/*
 * Keeps the sidebar's categories and registered folders in a DirectoryTree, reads them from
 * directories.json under the base folder, and writes the whole tree back through m_file after
 * every edit. Each edit goes through change(), which emits categoriesAboutToChange, runs the edit,
 * saves, then emits categoriesChanged. Icon files are written in the background before any record
 * names them, and old ones are removed only in the save's afterSaved callback. When no file
 * content is at hand, a default category lives only in memory until the first save, and takeStored
 * may still replace it with the file's content. Default-named categories follow the interface
 * language, and folder checks may go through the m_askDisk runner.
 */
#include "sidebar/directory_store.h"

#include "core/app_language.h"
#include "core/background_pool.h"
#include "core/canonical_text.h"
#include "core/disk_questions.h"
#include "core/localized_text.h"
#include "core/logging.h"
#include "core/translation_tables.h"

#include "platform/file_system.h"
#include "platform/private_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace Sidebar {

using Core::RegisteredDirectory;

namespace {

using Directories = QList<RegisteredDirectory>;

// Used when the constructor is given no name function; the text goes through the interface's
// localization under the key group|General.
QString fallbackCategoryName()
{
    return Core::localizedText(QStringLiteral("基本"), QStringLiteral("group|General"));
}

// The default category's name in every language of the interface: a category still so
// named was made by the store in the language of some start, never renamed by the user.
const QSet<QString> &defaultNamesOfEveryLanguage()
{
    // Built once, on the first call, and kept for the process; C++ makes this initialization of a
    // function-local static happen only once.
    static const QSet<QString> names = [] {
        QStringList codes;
        // Japanese and English are written in the code and have no table; looking for
        // theirs would only try files that are not there.
        for (const Core::AppLanguage language : Core::allAppLanguages())
            if (language != Core::AppLanguage::System && language != Core::AppLanguage::Ja &&
                language != Core::AppLanguage::En)
                codes.append(Core::rawValue(language));
        // Collects the translations of the key from the table of each remaining language, so a
        // name written under any of them is known.
        const QStringList found =
            Core::translationsInEveryTable(QStringLiteral("group|General"), codes);
        return QSet<QString>(found.cbegin(), found.cend());
    }();
    return names;
}

} // namespace

// Reads the stored file synchronously before delegating, so the store starts with the file's
// content or its read error.
DirectoryStore::DirectoryStore(Platform::FileSystem &fileSystem, const QString &baseDir,
                               DefaultCategoryName defaultCategoryName, Runner askDisk,
                               QObject *parent)
    : DirectoryStore(fileSystem, baseDir, Stored{readStored(fileSystem, baseDir)},
                     std::move(defaultCategoryName), std::move(askDisk), parent)
{
}

// With no content in stored, the store starts with one default category held only in memory and
// waits for takeStored to hand it the file.
DirectoryStore::DirectoryStore(Platform::FileSystem &fileSystem, const QString &baseDir,
                               Stored stored, DefaultCategoryName defaultCategoryName,
                               Runner askDisk, QObject *parent)
    : QObject(parent), m_baseDir(baseDir), m_file(fileSystem, baseDir, this),
      m_icons(fileSystem, QDir(baseDir).filePath(QStringLiteral("Icons"))),
      m_defaultCategoryName(defaultCategoryName ? std::move(defaultCategoryName)
                                                : DefaultCategoryName(fallbackCategoryName)),
      m_askDisk(std::move(askDisk))
{
    // Content that is present, even a failed read, is loaded at once, and the store never waits
    // for the file.
    if (stored.content) {
        load(*stored.content);
        return;
    }
    // Marks the file's answer as still awaited; takeStored acts only while this mark is set.
    m_file.setUnread(true);
    SidebarCategory made = defaultCategory();
    // The id marks the category as never written; save clears the mark, so an empty mark later
    // means some edit has saved.
    m_unwrittenDefaultCategory = made.id;
    m_tree.categories() = {made};
}

// Makes the private base and icon folders first, so that a later save has somewhere to write.
Core::Result<QByteArray> DirectoryStore::readStored(Platform::FileSystem &fileSystem,
                                                    const QString &baseDir)
{
    // The file lists the user's folders, so it lives in a folder of this user's alone,
    // and so do the icons beside it. A folder that cannot be made shows up as a failed
    // save, which is logged.
    (void)Platform::ensurePrivateFolder(baseDir);
    (void)Platform::ensurePrivateFolder(QDir(baseDir).filePath(QStringLiteral("Icons")));
    return DirectoryTreeFile::read(fileSystem,
                                   QDir(baseDir).filePath(QStringLiteral("directories.json")));
}

// Takes effect only once, and only after the content-less constructor; any later call returns at
// once.
void DirectoryStore::takeStored(const Core::Result<QByteArray> &content)
{
    if (!m_file.isUnread())
        return;
    m_file.setUnread(false);
    // An empty mark means an edit has been saved since the start; loading the file now replaces
    // those edits.
    if (!m_unwrittenDefaultCategory)
        qCWarning(lcSidebar) << "the registered-folder file answered late; the edits made "
                                "before are dropped for the folders it holds";
    m_unwrittenDefaultCategory.reset();
    // The two signals bracket the replacement, so views see the old tree before and the loaded one
    // after.
    Q_EMIT categoriesAboutToChange();
    load(content);
    Q_EMIT categoriesChanged();
}

DirectoryStore::~DirectoryStore()
{
    // The writes that ended already tell what they saved, so that the icon files they
    // replaced go; the writes still under way go on by themselves, and are not waited for.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// The writable generic data folder with a fixed subfolder appended.
QString DirectoryStore::defaultBaseDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Olvenbrook");
}

void DirectoryStore::load(const Core::Result<QByteArray> &content)
{
    // The lambda is handed to m_file for when a category must be made while loading; any category
    // made this way is marked unwritten, like the one from the constructor.
    DirectoryTreeFile::Loaded loaded = m_file.loadFrom(content, [this] {
        SidebarCategory made = defaultCategory();
        m_unwrittenDefaultCategory = made.id;
        return made;
    });
    m_tree.categories() = std::move(loaded.categories);
    m_foundUnreadableFile = loaded.unreadable;
    // A rewrite goes out before the default names are renamed below, so this save keeps the names
    // as the file had them.
    if (loaded.rewrite)
        save();
    // A default name written in another language reads in this one; the file keeps it
    // until the next edit.
    renameDefaultCategories(m_defaultCategoryName());
}

// Renames default-named categories to the current language's name; if none needs renaming, nothing
// is emitted or saved.
void DirectoryStore::followLanguage()
{
    const QString name = m_defaultCategoryName();
    // Read before renaming, because the category's written state decides below whether to save.
    const bool written = !m_unwrittenDefaultCategory;
    if (!hasDefaultCategoryToRename(name))
        return;
    Q_EMIT categoriesAboutToChange();
    renameDefaultCategories(name);
    // The category made in memory is written only with the first edit, in the language
    // of then; a written one is written again, so that the next start reads it renamed.
    if (written)
        save();
    Q_EMIT categoriesChanged();
}

// A category still named as the store names a new default one, in any language of the
// interface or in a name seen since the start, was never renamed by the user; any other
// name is the user's and stays.
bool DirectoryStore::isDefaultCategoryName(const QString &name) const
{
    return name == QStringLiteral("基本") || name == QStringLiteral("General") ||
           m_defaultNamesSeen.contains(name) || defaultNamesOfEveryLanguage().contains(name);
}

// True when some category still carries a default name other than the current one, e.g. the
// current name is "General" and a category is still named "基本".
bool DirectoryStore::hasDefaultCategoryToRename(const QString &name) const
{
    return std::any_of(m_tree.categories().cbegin(), m_tree.categories().cend(),
                       [&](const SidebarCategory &category) {
                           return category.name != name && isDefaultCategoryName(category.name);
                       });
}

void DirectoryStore::renameDefaultCategories(const QString &name)
{
    for (SidebarCategory &category : m_tree.categories())
        if (isDefaultCategoryName(category.name))
            category.name = name;
    // Recording the name lets a later language switch recognize categories renamed here as
    // defaults too.
    m_defaultNamesSeen.insert(name);
}

SidebarCategory DirectoryStore::defaultCategory()
{
    const QString name = m_defaultCategoryName();
    // Recorded so that this name stays a default name after a switch to another language.
    m_defaultNamesSeen.insert(name);
    return SidebarCategory::make(name);
}

void DirectoryStore::save(Core::BackgroundSaver::Then afterSaved)
{
    // Every save writes the whole tree, the in-memory default category included, so from here on
    // it counts as written.
    m_unwrittenDefaultCategory.reset();
    m_file.save(m_tree.categories(), {}, std::move(afterSaved));
}

void DirectoryStore::change(const std::function<void()> &edit,
                            Core::BackgroundSaver::Then afterSaved)
{
    // Edits run between the two signals and the save is started before categoriesChanged;
    // afterSaved runs later, once the save reports.
    Q_EMIT categoriesAboutToChange();
    edit();
    save(std::move(afterSaved));
    Q_EMIT categoriesChanged();
}

void DirectoryStore::writeIcon(const QString &imagePath, const QUuid &ownerId,
                               IconFolder::Owner owner,
                               std::function<void(const std::optional<QString> &name)> apply)
{
    // The result is shared between the background job and the completion callback, which reads it
    // once the job has finished.
    auto name = std::make_shared<std::optional<QString>>();
    Core::runInBackground(
        this,
        [icons = m_icons, imagePath, ownerId, owner, name] {
            *name = icons.write(imagePath, ownerId, owner);
        },
        [name, apply = std::move(apply)] { apply(*name); });
}

QString DirectoryStore::iconFilePath(const std::optional<QString> &iconFile) const
{
    return m_icons.filePath(iconFile);
}

std::optional<RegisteredDirectory> DirectoryStore::directory(const QUuid &id) const
{
    return m_tree.directory(id);
}

std::optional<RegisteredDirectory> DirectoryStore::directoryForPath(const QString &path) const
{
    return m_tree.directoryForPath(path);
}

std::optional<RegisteredDirectory> DirectoryStore::firstDirectory() const
{
    return m_tree.firstDirectory();
}

std::optional<RegisteredDirectory> DirectoryStore::topLevelDirectory(const QUuid &containing) const
{
    return m_tree.topLevelDirectory(containing);
}

std::optional<QUuid> DirectoryStore::parentId(const QUuid &childId) const
{
    return m_tree.parentId(childId);
}

// Empty paths and anything that is not a folder on disk give nothing; a folder gives its absolute,
// standardized path.
std::optional<QString> DirectoryStore::existingDirectoryPath(const QString &path)
{
    // Asked by the name's own bytes: the toolkit's file classes would ask for another
    // folder when the name is not UTF-8.
    if (path.isEmpty() || Platform::pathKindOnDisk(path) != Platform::PathKind::Folder)
        return std::nullopt;
    return Core::standardizedPath(QFileInfo(path).absoluteFilePath());
}

void DirectoryStore::findFolders(QObject *context, const QStringList &paths,
                                 std::function<void(const QStringList &folders)> then)
{
    using Folder = std::optional<QString>;
    // Without a runner, every path is checked right here and then is called before findFolders
    // returns.
    if (!m_askDisk) {
        QStringList found;
        for (const QString &path : paths)
            if (const Folder folder = existingDirectoryPath(path))
                found.append(*folder);
        return then(found);
    }
    // The store may go before the answer (at the end of a test); the asker's callback
    // then has nothing to add to.
    Core::askEachPath<Folder>(
        m_askDisk, context, paths, &existingDirectoryPath,
        [store = QPointer(this), paths,
         then = std::move(then)](const QHash<QString, Folder> &answers) {
            // When the store is gone, then is never called.
            if (!store)
                return;
            QStringList found;
            for (const QString &path : paths)
                if (const Folder folder = answers.value(path))
                    found.append(*folder);
            then(found);
        },
        m_patience);
}

std::optional<SidebarCategory> DirectoryStore::addCategory(const QString &name)
{
    // Names blank after trimming are refused; equal names are allowed, since categories are told
    // apart by id.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    change([&] { m_tree.categories().append(SidebarCategory::make(trimmed)); });
    // A copy of the category just appended at the end.
    return m_tree.categories().last();
}

void DirectoryStore::renameCategory(const QUuid &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    SidebarCategory *found = m_tree.category(id);
    // A missing id or a blank name leaves the tree untouched and saves nothing.
    if (trimmed.isEmpty() || !found)
        return;
    change([&] { found->name = trimmed; });
}

// Icon files go only once the file no longer names them, so a failed save never
// leaves the file on disk pointing at icons that are gone.
void DirectoryStore::deleteCategory(QUuid id)
{
    // A copy is kept because removal destroys the category, and its icons are needed after the
    // save.
    const SidebarCategory *found = m_tree.category(id);
    const std::optional<SidebarCategory> removed = found ? std::optional(*found) : std::nullopt;
    change(
        [&] { m_tree.categories().removeIf([&](const SidebarCategory &c) { return c.id == id; }); },
        [icons = m_icons, removed] {
            if (!removed)
                return;
            icons.remove(removed->customIconFile);
            for (const auto &directory : removed->directories)
                icons.removeAll(directory);
        });
}

// toIndex counts positions in the list before the move. E.g. for [A,B,C], moving A to 3 takes A
// out, leaving [B,C], lowers toIndex to 2 and inserts at the end, giving [B,C,A].
void DirectoryStore::moveCategory(QUuid id, qsizetype toIndex)
{
    const auto it = std::find_if(m_tree.categories().cbegin(), m_tree.categories().cend(),
                                 [&](const SidebarCategory &c) { return c.id == id; });
    if (it == m_tree.categories().cend())
        return;
    const qsizetype from = it - m_tree.categories().cbegin();
    change([&] {
        SidebarCategory moving = m_tree.categories().takeAt(from);
        if (from < toIndex)
            --toIndex;
        // The clamp puts out-of-range targets at the nearest end instead of failing.
        m_tree.categories().insert(std::clamp<qsizetype>(toIndex, 0, m_tree.categories().size()),
                                   moving);
    });
}

bool DirectoryStore::addDirectory(const QString &path, std::optional<QUuid> categoryId,
                                  std::optional<qsizetype> index)
{
    // A path that is not an existing folder is refused before the tree is touched.
    const auto standardized = existingDirectoryPath(path);
    return standardized && addFoundFolder(*standardized, categoryId, index);
}

// The folder goes into the given category, or the first one when that id is unknown or absent.
// Only that category is checked for the same path, so one folder may sit in two categories; a
// duplicate returns false without saving.
bool DirectoryStore::addFoundFolder(const QString &folder, std::optional<QUuid> categoryId,
                                    std::optional<qsizetype> index)
{
    const QString standardized = Core::standardizedPath(QFileInfo(folder).absoluteFilePath());
    SidebarCategory *target = categoryId ? m_tree.category(*categoryId) : nullptr;
    if (!target && !m_tree.categories().isEmpty())
        target = &m_tree.categories().first();
    const bool taken =
        target && std::any_of(target->directories.cbegin(), target->directories.cend(),
                              [&](const RegisteredDirectory &d) {
                                  return Core::isCanonicallyEqual(d.path, standardized);
                              });
    if (taken)
        return false;
    change([&] {
        // With no category at all, a default one is made and the folder goes into it.
        if (!target) {
            m_tree.categories().append(defaultCategory());
            // The list was empty before this append, so the first category is the one just made.
            target = &m_tree.categories().first();
        }
        // Without an index the folder is appended; an index beyond the ends is clamped.
        const qsizetype at = index ? std::clamp<qsizetype>(*index, 0, target->directories.size())
                                   : target->directories.size();
        target->directories.insert(at, RegisteredDirectory::make(standardized));
    });
    return true;
}

bool DirectoryStore::updateDirectory(const QUuid &id,
                                     const std::function<void(RegisteredDirectory &)> &edit)
{
    // The pointer into the tree is taken before change runs, so edit must not add or remove
    // folders itself.
    RegisteredDirectory *found = m_tree.findDirectory(id);
    if (!found)
        return false;
    change([&] { edit(*found); });
    return true;
}

void DirectoryStore::setDisplayName(const QUuid &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    updateDirectory(id, [&](RegisteredDirectory &directory) {
        // A name blank after trimming clears the display name, so the folder shows its path again.
        directory.displayName = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    });
}

// Paths are rewritten in a copy of the tree, so when no registered folder moved nothing is emitted
// or saved.
void DirectoryStore::followMoves(const Core::ItemMoves &moves)
{
    std::function<bool(Directories &)> follow = [&](Directories &directories) {
        bool changed = false;
        for (auto &directory : directories) {
            if (auto moved = Core::movedPath(directory.path, moves)) {
                directory.path = *moved;
                changed = true;
            }
            // Children are checked even when their parent did not move.
            changed |= follow(directory.children);
        }
        return changed;
    };
    QList<SidebarCategory> followed = m_tree.categories();
    bool changed = false;
    for (auto &category : followed)
        changed |= follow(category.directories);
    if (changed)
        change([&] { m_tree.categories() = std::move(followed); });
}

// Moving a folder into itself, into one of its own descendants or into its current parent is
// refused; otherwise it becomes the last child of intoId.
void DirectoryStore::moveDirectory(QUuid id, QUuid intoId)
{
    if (id == intoId)
        return;
    const auto moving = directory(id);
    const auto target = directory(intoId);
    if (!moving || !target || moving->contains(intoId) ||
        DirectoryTree::indexOf(target->children, id) >= 0)
        return;
    change([&] {
        if (auto removed = m_tree.removeDirectory(id))
            m_tree.findDirectory(intoId)->children.append(*removed);
    });
}

// index counts positions before the move. E.g. with children [X,Y,Z], moving X to 3 gives index 2,
// and after removal [Y,Z] it is inserted at the end, giving [Y,Z,X].
void DirectoryStore::moveDirectory(QUuid id, QUuid parentId, qsizetype index)
{
    if (id == parentId)
        return;
    const auto moving = directory(id);
    const auto parent = directory(parentId);
    // A folder cannot become a child of itself or of one of its descendants.
    if (!moving || !parent || moving->contains(parentId))
        return;
    const qsizetype from = DirectoryTree::indexOf(parent->children, id);
    if (from >= 0 && from < index)
        --index;
    change([&] {
        auto removed = m_tree.removeDirectory(id);
        if (!removed)
            return;
        auto &children = m_tree.findDirectory(parentId)->children;
        children.insert(std::clamp<qsizetype>(index, 0, children.size()), *removed);
    });
}

void DirectoryStore::moveDirectoryToCategory(QUuid id, QUuid categoryId,
                                             std::optional<qsizetype> index)
{
    const SidebarCategory *target = m_tree.category(categoryId);
    if (!target)
        return;
    const qsizetype from = DirectoryTree::indexOf(target->directories, id);
    // A folder already directly in the category and given no index stays where it is; an unknown
    // folder is ignored.
    if ((from >= 0 && !index) || !directory(id))
        return;
    change([&] {
        auto removed = m_tree.removeDirectory(id);
        if (!removed)
            return;
        SidebarCategory *into = m_tree.category(categoryId);
        qsizetype at = index.value_or(into->directories.size());
        // The same shift as for moves between children: a folder already in this category before
        // the target slot moves the slot up by one.
        if (index && from >= 0 && from < *index)
            --at;
        into->directories.insert(std::clamp<qsizetype>(at, 0, into->directories.size()), *removed);
    });
}

void DirectoryStore::deleteDirectory(QUuid id)
{
    // The removed subtree is shared with the save callback, which removes the icon files of the
    // folder and its descendants only after the save.
    auto removed = std::make_shared<std::optional<RegisteredDirectory>>();
    change([&] { *removed = m_tree.removeDirectory(id); },
           [icons = m_icons, removed] {
               if (*removed)
                   icons.removeAll(**removed);
           });
}

} // namespace Sidebar
