#pragma once

#include "browser/browser_services.h"
#include "browser/item_menu.h"
#include "core/file_item.h"
#include "core/file_operation_queue.h"
#include "core/file_tags.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QUndoStack;

namespace Browser {

class FileBrowserView;

// What a user does to items, whichever surface asks: the browser's commands, the item
// menu, the analysis panels, search results and the palette. Every action is given the
// items it acts on (the caller decides which: the selection, the clicked item, a
// panel's row) and reaches the file operations, the stores and the desktop through the
// browser's services; it changes the browser only through the browser's public
// setters. Owned by one browser and living as long as it; file batches run in the
// queue of the browser's window, so they outlive a closed tab.
class ItemActions : public QObject
{
    Q_OBJECT
public:
    ItemActions(FileBrowserView &view, const BrowserServices &services);

    // Opening. Files open in their default applications and are recorded as recent; of
    // the plain folders among the items the last one is shown.
    void open(const QList<Core::FileItem> &items);
    // One item: a plain folder is shown (in a new tab when asked), anything else opened.
    void open(const Core::FileItem &item, bool inNewTab);
    // Opens the files with one application, through its desktop entry.
    void openWith(const QStringList &paths, const QString &applicationId);
    void showPackageContents(const Core::FileItem &item);
    void reveal(const QString &path);
    void openInSiblingApp(const QString &folder);
    // New tabs of the tab's root for the duplicate finder and the size analysis; a tab
    // under a root of its own (a folder not registered) gives them roots of their own.
    void findDuplicates(const QString &scope);
    void analyzeStorage(const QString &scope);

    // Paths: one per line for the clipboard; shell-quoted for the terminal, or none
    // when a path holds what the line editor would act on.
    static QString pathsText(const QStringList &paths);
    static std::optional<QString> terminalText(const QStringList &paths);
    void copyPaths(const QStringList &paths);
    void insertPaths(const QStringList &paths);

    // The clipboard. copy beeps and writes nothing without items.
    void copy(const QList<QUrl> &urls);
    void paste(const QMimeData *pasteboard, const QString &folder);

    // File operations, each one batch of the window's queue; a failure beeps once the
    // batch is done, and new items are selected.
    void newFolder(const QString &folder);
    void duplicate(const QStringList &paths);
    void trash(const QStringList &paths);
    void deletePermanently(const QStringList &paths);
    // Moves those of the items that can go into the folder now (and beeps after a
    // failure); false when none can.
    bool moveInto(const QStringList &paths, const QString &folder);
    // The same for a drop, which copies them instead when `action` is Qt::CopyAction.
    bool dropInto(const QStringList &paths, const QString &folder, Qt::DropAction action);
    // The rename field's new name for an item.
    void rename(const Core::FileItem &item, const QString &newName);
    // Several items go to the batch rename; one gets the rename field; none beeps.
    void beginRename(const QList<Core::FileItem> &items);

    // Pinning, tags and registered folders.
    bool isPinned(const QString &path) const;
    void togglePinned(const QString &path);
    void toggleTag(const Core::FileTags::StandardTag &tag, const QStringList &paths);
    void removeAllTags(const QStringList &paths);
    void addUnder(const QUuid &directory, const QString &path);

    // Archives, quick actions and shell actions, each only while its service is there.
    void compress(const QStringList &paths);
    void expand(const QString &archive);
    void convertImages(const QStringList &images, bool toPNG);
    void resizeImages(const QStringList &images, int longEdge);
    void combinePDFs(const QStringList &pdfs);
    void runCustomAction(const Core::CustomAction &action, const QStringList &paths,
                         const QString &folder);

    // Git: staging, and the comparison of a file with its committed version.
    void stage(const QString &path);
    void unstage(const QString &path);
    void diffAgainstHead(const QString &path);

    // Cloud items: the desktop keeps no placeholders, so both only relist.
    void downloadFromCloud(const QStringList &paths);
    void removeDownload(const QStringList &paths);

    // The item menu of a clicked item: what it reads of the browser, the stores and the
    // services now, and the entries made of that.
    ItemMenuInputs menuInputs(const Core::FileItem &item) const;
    QList<ItemMenuEntry> menu(const Core::FileItem &item) const;
    // Carries out a chosen entry. Duplicate, Copy, Move to Trash and Rename work out
    // their items again from the selection of this moment; the rest act on what the
    // entry captured.
    void perform(const ItemMenuEntry &entry, const Core::FileItem &clicked);

Q_SIGNALS:
    // The window's clipboard should get these contents (the widget owns the clipboard).
    void clipboardWritten(QMimeData *contents);
    // Items cut elsewhere were moved here: the clipboard is emptied if it still holds them.
    void cutItemsMoved(const QList<QUrl> &urls);
    // The rename field should open on the item.
    void inlineRenameRequested(const Core::FileItem &item);

private:
    using PathBatchWork = std::function<Core::BatchOutcome<QString>(Core::OperationProgress &)>;
    using PathBatchThen = std::function<void(const Core::BatchOutcome<QString> &)>;

    // The queue the batches run in: the window's, else one of the browser's own.
    Core::FileOperationQueue &operations();
    void runPathBatch(Core::FileOperationQueue::Kind kind, PathBatchWork work, PathBatchThen then);
    PathBatchThen selectingResults();
    bool moveInBatch(const QStringList &paths, const QString &folder, PathBatchThen moved);
    void openFile(const QString &path);
    // The registered root of the browser's tab, when it has one.
    std::optional<QUuid> registeredRoot() const;
    QUndoStack *undoStack() const;
    void beep() const;
    QList<MoveDestination> moveDestinations(const QStringList &targets) const;
    void performGit(const ItemMenuEntry &entry, const Core::FileItem &clicked);
    void performQuickAction(const ItemMenuEntry &entry);

    FileBrowserView &m_view;
    const BrowserServices &m_services;
    Core::FileOperationQueue *m_ownOperations = nullptr;
};

} // namespace Browser
