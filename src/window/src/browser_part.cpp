/*
 * Builds what each file browser needs and returns the function that makes one. The function is
 * built once, and at that point it makes the objects every browser shares: the file operations
 * with their undo coordinator, the check for whether move destinations exist, the Git status
 * cache, and the thumbnailer and icon cache. The returned function holds these through shared
 * pointers, so they last as long as any copy of it does. Each call then fills a fresh
 * `Browser::BrowserServices` from the application's services and those shared objects, adding its
 * own analysis panels, tool presenters and item actions, and hands everything to the browser
 * widget.
 */
#include "window/browser_part.h"

#include "browser/browser_widget.h"
#include "browser/git_status_model.h"
#include "commands/browser_panels.h"
#include "core/archives.h"
#include "core/disk_questions.h"
#include "core/duplicate_finder.h"
#include "core/file_item.h"
#include "core/file_operation_queue.h"
#include "core/file_ops.h"
#include "core/file_undo_coordinator.h"
#include "core/folder_size.h"
#include "core/joint_stop.h"
#include "core/notification_center.h"
#include "core/opening.h"
#include "core/path_presence.h"
#include "core/quick_file_actions.h"
#include "core/sibling_app.h"
#include "core/thumbnail_maker.h"
#include "core/thumbnailer.h"
#include "platform/file_system.h"
#include "platform/sound.h"
#include "platform/workspace.h"
#include "sidebar/directory_store.h"
#include "tools/batch_rename_presenter.h"
#include "tools/commit_presenter.h"
#include "tools/comparison_presenter.h"
#include "tools/content_rename_presenter.h"
#include "tools/custom_action_runner.h"
#include "tools/custom_actions_store.h"
#include "ui/custom_action_alert.h"
#include "ui/key_window.h"
#include "window/location_checks.h"
#include "window/ui/main_window.h"

#include <QPointer>
#include <QUndoStack>

#include <memory>

namespace Window {

namespace {

// What outlives every browser: the undo stack keeps steps that use them.
struct SharedFileServices
{
    // `ops` must stay declared above `undo`: members are built in declaration order, and `undo` is
    // built from `ops`.
    Core::FileOps ops;
    Core::FileUndoCoordinator undo;
    // Whether the item menu's move destinations are there, asked off the main thread.
    std::unique_ptr<Core::PathPresence> destinations = std::make_unique<Core::PathPresence>(
        Core::diskQuestionsOnWork(), Core::PathPresence::Probe{});

    // The undo coordinator's failure callback keeps the address of `s.sound`, so the `AppServices`
    // given here must outlive this object.
    explicit SharedFileServices(const AppServices &s)
        : ops({s.fileSystem, s.trash, s.moveDestinations, &s.center}),
          undo(ops, [sound = &s.sound](Core::FailedAct act,
                                       const QList<Core::ItemFailure> &failures,
                                       QUndoStack *stack) {
              // Failure handling always beeps, but the failures are listed only when the step's
              // undo stack is owned by a `Ui::MainWindow` that has a file-operation queue. A null
              // stack, a stack with another parent, or a window without a queue gets the beep
              // alone.
              sound->beep();
              // The step's window says why, in the row of its file operations.
              auto *window = stack ? qobject_cast<Ui::MainWindow *>(stack->parent()) : nullptr;
              if (Core::FileOperationQueue *queue = window ? window->fileOperations() : nullptr)
                  queue->reportFailures(act, failures);
          })
    {
    }
};

// The pictures every browser shows: thumbnails, made on a few threads from the desktop's
// shared thumbnails or from the files (and then shared), and the desktop's file icons.
struct SharedPictures
{
    // Made once and shared by every browser, so each thumbnail is worked out in one place for the
    // whole application.
    std::unique_ptr<Core::Thumbnailer> thumbnailer;
    std::unique_ptr<Core::FileIconCache> icons;

    explicit SharedPictures(const AppServices &s)
    {
        // The options carry the application's quit token. They are copied into the making
        // function, and each thumbnail request gets them.
        Core::ThumbnailOptions options;
        options.shared = s.thumbnailPlaces;
        options.stop = s.quitting;
        thumbnailer = std::make_unique<Core::Thumbnailer>(
            [fileSystem = &s.fileSystem, options](const QString &path,
                                                  int edge) -> std::optional<QImage> {
                auto made = Core::makeThumbnail(*fileSystem, path, edge, options);
                // Turns the maker's result into a `std::optional<QImage>`: an empty result becomes
                // `std::nullopt`, otherwise the image is moved out.
                return made ? std::optional(std::move(*made)) : std::nullopt;
            });
        icons = std::make_unique<Core::FileIconCache>(s.workspace);
    }
};

// The storage and duplicate analyses of scoped tabs, over the machine's file system. A
// scan ends when its panel stops it and when the application quits.
Browser::BrowserPanels analysisPanels(const AppServices &s)
{
    Commands::PanelServices panels;
    panels.scanFolder = [fileSystem = &s.fileSystem, quitting = s.quitting](
                            const QString &folder, bool showHidden, std::stop_token stop) {
        // The joint token stops the scan when the panel stops it or when the application quits,
        // whichever comes first. `joint` lives until `scan` returns, so its token stays valid for
        // the whole scan.
        const Core::JointStop joint(stop, quitting);
        return Core::FolderSizeEntry::scan(*fileSystem, folder, showHidden, 0, joint.token());
    };
    panels.findDuplicates = [fileSystem = &s.fileSystem, quitting = s.quitting](
                                const QString &root, bool showHidden, std::stop_token stop) {
        Core::DuplicateSearch search;
        search.root = root;
        search.includeHidden = showHidden;
        // Each duplicate search makes its own content reader, so two searches running at once
        // never share one.
        const auto reader = Core::makeFileContentReader(*fileSystem);
        const Core::JointStop joint(stop, quitting);
        return Core::findDuplicates(search, *reader, joint.token());
    };
    panels.readItem = [fileSystem = &s.fileSystem,
                       attributes = &s.extendedAttributes](const QString &path) {
        return Core::FileItem::fromPath({*fileSystem, *attributes}, path);
    };
    // Through the file system: a report's path may name a file whose name is not UTF-8.
    panels.exists = [fileSystem = &s.fileSystem](const QString &path) {
        // With links not followed, a symbolic link whose target is gone still counts as existing.
        return fileSystem->status(path, Platform::Links::DontFollow).has_value();
    };
    panels.runInBackground = &Browser::runOnWorker;
    panels.reveal = [workspace = &s.workspace](const QStringList &paths) {
        workspace->reveal(paths);
    };
    panels.kindIcon = [workspace = &s.workspace](const QString &fileName, bool isDirectory) {
        return workspace->iconFor(fileName, isDirectory);
    };
    return Commands::browserPanels(panels);
}

// Walks the tree depth first and puts each folder before its children. For example, A with
// children B (which holds C) and D gives A, B, C, D.
void addFolderPaths(const Core::RegisteredDirectory &folder, QStringList &paths)
{
    paths.append(folder.path);
    for (const Core::RegisteredDirectory &child : folder.children)
        addFolderPaths(child, paths);
}

// What the item actions reach outside the browser: the stores, the desktop, the
// registered folders and the sibling application. `folders` answers whether a move
// destination is there.
Browser::ItemActionServices itemActionServices(const AppServices &s, Core::PathPresence &folders)
{
    Browser::ItemActionServices items;
    items.pinnedFiles = s.pinnedFiles;
    items.moveDestinations = s.moveDestinations;
    // Holds a pointer to `folders`. At the only call site this is the `PathPresence` owned by the
    // shared file services, which the maker's function keeps alive.
    items.mayBeFolder = [folders = &folders](const QString &path) {
        return folders->mayBeFolder(path);
    };
    items.applications = s.applications;
    items.reveal = [workspace = &s.workspace](const QString &path) { workspace->reveal({path}); };
    // Without a directory store, the three registered-folder functions are left empty.
    if (Sidebar::DirectoryStore *store = s.directories) {
        items.registeredFolderPaths = [store] {
            QStringList paths;
            for (const Sidebar::SidebarCategory &category : store->categories())
                for (const Core::RegisteredDirectory &folder : category.directories)
                    addFolderPaths(folder, paths);
            return paths;
        };
        items.topLevelDirectoryContaining = [store](const QUuid &id) {
            return store->topLevelDirectory(id);
        };
        items.addChildDirectory = [store](const QUuid &id, const QString &path) {
            store->updateDirectory(
                id, [path](Core::RegisteredDirectory &folder) { folder.addChild(path); });
        };
    }
    if (Tools::CustomActionsStore *actions = s.customActions)
        items.customActions = [actions] { return actions->actions(); };
    {
        Platform::FileSystem *files = &s.fileSystem;
        Core::NotificationCenter *center = &s.center;
        // Each archive function keeps its own copy of these services. Their beep goes through the
        // address of `s.sound`.
        const Core::ArchiveJobServices archives{files, center,
                                                [sound = &s.sound] { sound->beep(); }};
        items.compressItems = [archives](const QStringList &paths) {
            Core::compressItems(paths, archives);
        };
        items.extractArchive = [archives](const QString &archive, auto done) {
            Core::extractArchive(archive, archives, std::move(done));
        };
        const Core::QuickActionServices quick{files, center, {}};
        items.convertImages = [quick](const QStringList &images, bool toPNG) {
            Core::convertImagesAction(images,
                                      toPNG ? Core::QuickFileActions::ImageFormat::Png
                                            : Core::QuickFileActions::ImageFormat::Jpeg,
                                      quick);
        };
        items.resizeImages = [quick](const QStringList &images, int longEdge) {
            Core::resizeImagesAction(images, longEdge, quick);
        };
        items.combinePDFs = [quick](const QStringList &pdfs) {
            Core::combinePDFsAction(pdfs, quick);
        };
    }
    items.isSiblingAppInstalled = &Core::SiblingApp::isInstalled;
    items.openInSiblingApp = &Core::SiblingApp::openFolder;
    // The committed copy is read by running Git as a process on a worker, and the copy is written
    // in the default committed-copies folder. `done` receives the answer.
    items.headVersion = [](const QString &path, auto done) {
        Tools::GitActions::committedCopy(path,
                                         {Browser::processGitRunner(), &Browser::runOnWorker,
                                          Tools::CommittedCopies::atDefaultFolder()},
                                         std::move(done));
    };
    return items;
}

Browser::BrowserServices browserServices(const AppServices &s, SharedFileServices &shared)
{
    Browser::BrowserServices b;
    b.fileSystem = &s.fileSystem;
    b.attributes = &s.extendedAttributes;
    b.fileOps = &shared.ops;
    b.undoCoordinator = &shared.undo;
    b.watchHub = s.folderWatchHub;
    b.center = &s.center;
    b.defaults = &s.defaults;
    b.cache = &s.fileListCache;
    b.selectionStore = &s.selection;
    b.recentFiles = s.recentFiles;
    b.recentDirectories = s.recentDirectories;
    b.smartFolders = s.smartFolders;
    b.openPath = [workspace = &s.workspace](const QString &path) {
        return workspace->openPath(path);
    };
    b.beep = [sound = &s.sound] { sound->beep(); };
    // Windows other than the main window have no undo stack: they get null.
    b.undoStackOf = [](QObject *window) -> QUndoStack * {
        auto *main = qobject_cast<Ui::MainWindow *>(window);
        return main ? main->undoStack() : nullptr;
    };
    b.clock = s.windowClock();
    b.quitting = s.quitting;
    Browser::setDiskReaders(b, s.fileSystem, s.extendedAttributes, s.quitting);
    b.runInBackground = &Browser::runOnWorker;
    b.readDisk = &Browser::readDiskOnWorker;
    b.whenDiskHasRoom = &Browser::whenDiskHasRoom;
    b.askDisk = Core::diskQuestionsOnWork();
    b.git = Browser::processGitRunner();
    b.panels = analysisPanels(s);
    // The sheets of the tools.
    b.presenters.insert(Browser::Presentation::Comparison,
                        Tools::comparisonPresenter(s.fileSystem, &Browser::runOnWorker));
    b.presenters.insert(Browser::Presentation::Commit,
                        Tools::commitPresenter({Browser::processGitRunner(), &Browser::runOnWorker,
                                                Tools::CommittedCopies::atDefaultFolder()}));
    b.presenters.insert(Browser::Presentation::BatchRename,
                        Tools::batchRenamePresenter({&shared.ops, b.beep}));
    b.presenters.insert(
        Browser::Presentation::ContentRename,
        Tools::contentRenamePresenter({&s.fileSystem, &shared.ops, b.beep, s.quitting}));
    // When the application has no custom-action runner, `runCustomAction` is left empty.
    if (Tools::CustomActionRunner *runner = s.customActionRunner)
        b.runCustomAction = [runner](const Core::CustomAction &action, const QStringList &files,
                                     const QString &folder) {
            // The answer may come after the start has failed: it goes to the window the
            // action was chosen in, if it is still there.
            runner->run(action, files, folder,
                        [window = QPointer<QWidget>(Ui::frontWindow()),
                         name = action.name](const Tools::CustomActionRefusal &refusal) {
                            // `window` is taken from the front window when the action starts. As a
                            // `QPointer` it becomes null if that window is deleted before a
                            // refusal arrives.
                            Ui::showCustomActionRefusal(window, name, refusal);
                        });
        };
    b.items = itemActionServices(s, *shared.destinations);
    // Without a preview panel, `quickLook` keeps its default. Otherwise each of the four functions
    // holds the panel's shared pointer, so the panel lasts as long as any browser using it.
    if (const std::shared_ptr<PreviewPanelHandle> preview = s.parts.preview)
        b.quickLook = {[preview] { return preview->isVisible(); },
                       [preview](const QString &path, const QObject *requester) {
                           preview->show(path, requester);
                       },
                       [preview] { preview->close(); },
                       [preview](const QString &path, const QObject *requester) {
                           preview->follow(path, requester);
                       }};
    return b;
}

} // namespace

std::function<QWidget *(const App::BrowserContext &, QWidget *parent)>
browserMaker(const AppServices &services)
{
    // Made once per maker: every browser from the returned function shares these operations and
    // their undo coordinator.
    auto shared = std::make_shared<SharedFileServices>(services);
    // Every browser of the application shares the recent Git answers.
    auto gitCache = std::make_shared<Browser::GitStatusCache>();
    auto pictures = std::make_shared<SharedPictures>(services);
    // Committed copies of Git files shown in an earlier run are of no use now.
    Tools::CommittedCopies::atDefaultFolder().removeLeftoversInBackground();
    return [services, shared, gitCache, pictures](const App::BrowserContext &context,
                                                  QWidget *parent) {
        // Panels, presenters and item actions are built anew for each browser. Only the objects
        // captured here are shared between browsers.
        Browser::BrowserServices b = browserServices(services, *shared);
        b.gitCache = gitCache;
        b.thumbnailer = pictures->thumbnailer.get();
        b.fileIcons = pictures->icons.get();
        b.afterPendingPaints = &Browser::runAfterPendingPaints;
        // The information presenter is made from `b` once everything else is filled in. It has to
        // come before `b` is moved into the widget.
        b.presenters.insert(Browser::Presentation::Information,
                            Browser::Ui::informationPresenter(b));
        return Browser::Ui::makeBrowserWidget(context, std::move(b), parent);
    };
}

} // namespace Window
