#pragma once

#include "app/registered_folders.h"
#include "core/disk_questions.h"
#include "core/item_moves.h"
#include "core/result.h"
#include "sidebar/directory_tree.h"
#include "sidebar/directory_tree_file.h"
#include "sidebar/icon_folder.h"
#include "sidebar/sidebar_category.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace Sidebar {

// The registered-folder store: the sidebar's tree of categories and registered folders,
// its "directories.json" and the "Icons" folder beside it. Created once at start-up and
// handed to every window; loaded once, and written whole after every edit. Lookups walk
// the tree in sidebar order (categories, then each top-level folder before its
// children, depth first) and give the first match. The tree, its file and the icons
// folder are classes of their own; the store orders the edits among them.
class DirectoryStore : public QObject, public App::RegisteredFolders
{
    Q_OBJECT
public:
    using DefaultCategoryName = std::function<QString()>;
    // Asks the disk about a path off the main thread, then answers on it.
    using Runner = Core::DiskQuestionRunner;

    // Creates the base folder and its Icons folder when missing, then loads the file.
    // defaultCategoryName gives the name of the category made when there is none; it is
    // asked each time, so that it follows the interface language.
    // The icons are read through `fileSystem`, which outlives the store. `askDisk` asks
    // whether paths are folders for findFolders; without it the disk is read at once.
    DirectoryStore(Platform::FileSystem &fileSystem, const QString &baseDir,
                   DefaultCategoryName defaultCategoryName = {}, Runner askDisk = {},
                   QObject *parent = nullptr);
    // The same with the file read elsewhere (readStored, off the main thread), or not
    // yet (its disk did not answer): the store then shows the one default category and
    // writes nothing until takeStored hands it the file.
    struct Stored
    {
        std::optional<Core::Result<QByteArray>> content;
    };
    DirectoryStore(Platform::FileSystem &fileSystem, const QString &baseDir, Stored stored,
                   DefaultCategoryName defaultCategoryName = {}, Runner askDisk = {},
                   QObject *parent = nullptr);
    // Waits for nothing: the writes under way go on, and the icons they replaced go
    // after them.
    ~DirectoryStore() override;

    // Makes the base folder and its Icons folder when missing and reads the file, as the
    // store does when it is made; any thread: it may wait on the disk.
    static Core::Result<QByteArray> readStored(Platform::FileSystem &fileSystem,
                                               const QString &baseDir);
    // The file came after the store was made unread: its tree replaces the default one
    // (an edit made meanwhile is dropped: it was never written, and the file holds the
    // user's folders), and the store writes from then on. Once; main thread.
    void takeStored(const Core::Result<QByteArray> &content);
    bool isRead() const { return !m_file.isUnread(); }
    // The file held something that could not be read, so the sidebar shows the default
    // tree instead of the user's folders: the window tells the user.
    bool foundUnreadableFile() const { return m_foundUnreadableFile; }

    // $XDG_DATA_HOME/Olvenbrook.
    static QString defaultBaseDir();

    const QList<SidebarCategory> &categories() const { return m_tree.categories(); }
    // The folder of the custom icons, which the sidebar's rows read their pictures from.
    const IconFolder &icons() const { return m_icons; }
    QString filePath() const { return m_file.path(); }
    QString iconsDir() const { return m_icons.path(); }

    // Writes the whole tree atomically, as a file of this user's alone (0600 in a 0700
    // folder), on a thread of its own: the edit is announced at once, the write follows.
    // A file that could not be read at start-up is first kept aside under a ".broken"
    // name, so the user's folders are never lost to the fallback tree; when that fails,
    // nothing is written. `afterSaved` runs on the writing thread once the tree is on
    // disk, also after the store is gone: it holds what it uses by value.
    void save(Core::BackgroundSaver::Then afterSaved = {});
    // The interface language changed: every category that still has the default name,
    // in any language the store knows, takes the default name in the new language. A
    // name the user gave stays.
    void followLanguage();

    // The path inside the Icons folder for a custom icon name, or an empty text for a
    // name that is not a plain file name.
    QString iconFilePath(const std::optional<QString> &iconFile) const;

    // Lookups; they change nothing.
    std::optional<Core::RegisteredDirectory> directory(const QUuid &id) const override;
    std::optional<Core::RegisteredDirectory> directoryForPath(const QString &path) const override;
    std::optional<Core::RegisteredDirectory> firstDirectory() const override;
    std::optional<Core::RegisteredDirectory> topLevelDirectory(const QUuid &containing) const;
    std::optional<QUuid> parentId(const QUuid &childId) const;
    // The standardized path when it names an existing folder (links followed). Reads
    // the disk: the window asks through findFolders.
    static std::optional<QString> existingDirectoryPath(const QString &path);
    // The standardized paths of those of `paths` that name existing folders, in order,
    // handed to `then` on the main thread unless `context` went meanwhile. Each path is
    // asked on its own with the store's runner: a path on a network mount that stopped
    // answering holds up neither the window nor the other paths, which are answered once
    // the batch stops waiting for it (Core::askEachPath); it is left out.
    void findFolders(QObject *context, const QStringList &paths,
                     std::function<void(const QStringList &folders)> then);
    // When findFolders stops waiting for a path (Core::diskPatience unless set).
    void setDiskPatience(Core::DiskPatience patience) { m_patience = std::move(patience); }

    // Category edits. Names are trimmed; an empty name changes nothing.
    std::optional<SidebarCategory> addCategory(const QString &name);
    void renameCategory(const QUuid &id, const QString &name);
    void deleteCategory(QUuid id);
    void moveCategory(QUuid id, qsizetype toIndex);

    // Registers an existing folder in a category (the first one when the id is absent
    // or unknown) at an index or at the end. False for a path that is not a folder and
    // for a path that is already a top-level folder of that category.
    bool addDirectory(const QString &path, std::optional<QUuid> categoryId = {},
                      std::optional<qsizetype> index = {});
    // The same for a folder that findFolders has just found, without reading the disk.
    bool addFoundFolder(const QString &folder, std::optional<QUuid> categoryId = {},
                        std::optional<qsizetype> index = {});
    // Applies the edit to the first folder with the id, at any depth, and saves.
    // Returns whether a folder was found.
    bool updateDirectory(const QUuid &id,
                         const std::function<void(Core::RegisteredDirectory &)> &edit);
    void setDisplayName(const QUuid &id, const QString &name);

    // Folders were moved or renamed on disk: every registered folder that is one of
    // them, or lies inside one, takes its new path. One edit, saved once; nothing when
    // no registered folder is concerned.
    void followMoves(const Core::ItemMoves &moves);

    // The edits that take folders out of the tree take their ids by value: a caller may
    // hand in the id of a stored record, and taking a folder out moves the records
    // behind it.
    void moveDirectory(QUuid id, QUuid intoId);
    void moveDirectory(QUuid id, QUuid parentId, qsizetype index);
    void moveDirectoryToCategory(QUuid id, QUuid categoryId, std::optional<qsizetype> index = {});

    // The sidebar's removal of a folder: take it out, delete its icons, save.
    void deleteDirectory(QUuid id);

    // Appearance of folders and categories. A symbol and a custom icon exclude each
    // other; the tint is independent of both. A custom icon is the image scaled to at
    // most 64 pixels, stored as a new PNG in the Icons folder before the old one is
    // deleted. The image is read and its icon written off the main thread: setting one
    // returns false at once when the owner does not exist, else true, and `done` tells
    // later, on the main thread, whether the icon was set (false when the image cannot
    // be read or written, or the owner went meanwhile).
    using IconDone = std::function<void(bool set)>;
    void setTint(const QUuid &directoryId, std::optional<Core::SidebarTint> tint);
    void setSymbol(const QUuid &directoryId, std::optional<QString> symbolName);
    bool setCustomIcon(const QString &imagePath, const QUuid &directoryId, IconDone done = {});
    void resetAppearance(const QUuid &directoryId);
    void setCategoryTint(const QUuid &id, std::optional<Core::SidebarTint> tint);
    void setCategorySymbol(const QUuid &id, std::optional<QString> symbolName);
    bool setCategoryCustomIcon(const QUuid &id, const QString &imagePath, IconDone done = {});
    void resetCategoryAppearance(const QUuid &id);

Q_SIGNALS:
    // Sent synchronously just before an edit touches the tree, so that a view model can
    // let go of the rows it holds; categoriesChanged always follows.
    void categoriesAboutToChange();
    // Sent once per edit, after the edit is whole (its write follows), so an observer
    // never sees a folder missing while it is being moved.
    void categoriesChanged();

private:
    void load(const Core::Result<QByteArray> &content);
    // Announces the coming edit, runs it, hands the tree to be saved and announces the
    // result. `afterSaved` runs once the tree is on disk, as save() says: replaced icon
    // files go only then.
    void change(const std::function<void()> &edit, Core::BackgroundSaver::Then afterSaved = {});
    // Reads and writes the icon off the main thread, then hands its name (none when it
    // failed) to `apply` on the main thread.
    void writeIcon(const QString &imagePath, const QUuid &ownerId, IconFolder::Owner owner,
                   std::function<void(const std::optional<QString> &name)> apply);
    SidebarCategory defaultCategory();
    bool isDefaultCategoryName(const QString &name) const;
    bool hasDefaultCategoryToRename(const QString &name) const;
    void renameDefaultCategories(const QString &name);
    bool editDirectoryAppearance(const QUuid &directoryId,
                                 const std::function<void(Core::RegisteredDirectory &)> &edit);
    bool editCategoryAppearance(const QUuid &id,
                                const std::function<void(SidebarCategory &)> &edit);

    QString m_baseDir;
    DirectoryTreeFile m_file;
    IconFolder m_icons;
    DefaultCategoryName m_defaultCategoryName;
    Runner m_askDisk;
    Core::DiskPatience m_patience = Core::diskPatience();
    DirectoryTree m_tree;
    // The category made in memory when the file had none; cleared by the first save.
    std::optional<QUuid> m_unwrittenDefaultCategory;
    bool m_foundUnreadableFile = false;
    // Every default name the store gave since it was made, in whatever language.
    QSet<QString> m_defaultNamesSeen;
};

} // namespace Sidebar
