/*
 * Builds the sidebar column and keeps it in step with its stores. The constructor installs a
 * folder-only drop area and a FolderPresence watcher that feeds PathPresence. PathPresence asks
 * the disk through askDisk, or through the background runner when no askDisk is given.
 * Construction then runs buildLayout, observeStores and refreshAll in that order, since every
 * refresh touches widgets that buildLayout creates. Store signals and observed settings call the
 * per-section refresh methods. Disk answers arrive queued and rebuild only the lists that hold the
 * path. Outline commands, the add menu and drops become dialog calls and directory-store edits.
 */
#include "sidebar/ui/sidebar_view.h"

#include "app/app_settings.h"
#include "app/browser_tabs_model.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/opening.h"
#include "core/path_list_store.h"
#include "core/path_presence.h"
#include "core/smart_folders_store.h"
#include "core/user_defaults.h"
#include "sidebar/directory_store.h"
#include "sidebar/folder_presence.h"
#include "sidebar/obsidian_vaults.h"
#include "sidebar/outline_drops.h"
#include "sidebar/sidebar_dialogs.h"
#include "sidebar/sidebar_list_rules.h"
#include "sidebar/sidebar_settings.h"
#include "sidebar/ui/outline_view.h"
#include "ui/list_section.h"
#include "ui/path_drop_area.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace Sidebar::Ui {

namespace {

// Picks the Japanese or the English string through Core::localizedText.
QString text(const char16_t *ja, const char *en)
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en));
}

} // namespace

SidebarView::SidebarView(SidebarEnvironment environment, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment))
{
    // These four are dereferenced later without checks; every other environment member is optional
    // and is tested where it is used.
    Q_ASSERT(m_env.directories && m_env.tabs && m_env.defaults && m_env.dialogs);
    setObjectName(QStringLiteral("sidebarView"));
    // foldersAmongThem means only the folders among a drop reach dropOnColumn; the planning runs
    // through runInBackground.
    m_dropArea = std::make_unique<PathDropArea>(
        *this, [this](const QStringList &folders) { return dropOnColumn(folders); },
        PathDropArea::foldersAmongThem(), m_env.runInBackground);
    // Without this, Qt does not deliver the drag events that are forwarded to the drop area.
    setAcceptDrops(true);
    m_presence = new FolderPresence(m_env.makeFolderWatcher, this);
    connect(m_presence, &FolderPresence::folderChanged, this, &SidebarView::folderPresenceChanged);
    // When no askDisk is supplied, disk questions go straight to the background runner, and the
    // path argument is ignored.
    Core::DiskQuestionRunner askDisk = m_env.askDisk;
    if (!askDisk)
        askDisk = [run = m_env.runInBackground](const QString &, QObject *context,
                                                std::function<void()> work,
                                                std::function<void()> done) {
            run(context, std::move(work), std::move(done));
        };
    m_paths = new Core::PathPresence(std::move(askDisk), {}, this);
    // Queued: an answer may come while a row is drawn or a list is being rebuilt.
    connect(m_paths, &Core::PathPresence::changed, this, &SidebarView::pathPresenceChanged,
            Qt::QueuedConnection);
    // buildLayout must come first because the refreshers touch m_scroll, m_outline and the section
    // widgets it creates.
    buildLayout();
    observeStores();
    refreshAll();
}

SidebarView::~SidebarView() = default;

void SidebarView::buildLayout()
{
    // The outline calls back into this view through these lambdas; it ends up a descendant of the
    // view through the layout, so the captured this outlives it.
    OutlineCommandHost host;
    host.addCategory = [this] { addCategory(); };
    host.addDirectory = [this](const QUuid &id) { addRegisteredFolders(id); };
    host.deleteCategory = [this](const QUuid &id) { requestDeleteCategory(id); };
    // Goes back to the outline itself; m_outline is assigned below, before the outline can run any
    // command.
    host.editCategoryName = [this](const QUuid &id) { m_outline->editCategoryName(id); };
    host.renameDirectory = [this](const auto &d) { beginRenameDirectory(d); };
    host.addChild = [this](const auto &d) { addFavourite(d); };
    host.remove = [this](const auto &d) { confirmRemoveFromSidebar(d); };
    host.chooseImage = [this] { return m_env.dialogs->chooseImage(window()); };
    host.reveal = m_env.reveal;
    host.openInSiblingApp = m_env.openInSiblingApp;
    host.copyText = [](const QString &path) { QGuiApplication::clipboard()->setText(path); };
    m_outline = new OutlineView(m_env, std::move(host), m_paths);

    m_pinned = new ListSection(QStringLiteral("pinnedSection"));
    m_shelf = new ListSection(QStringLiteral("shelfSection"));
    // Drops on the shelf go to dropOnShelf, apart from the column-wide drop area that registers
    // folders.
    m_shelf->setDropHandler([this](const QStringList &paths) { return dropOnShelf(paths); },
                            m_env.runInBackground);
    m_smartFolders = new ListSection(QStringLiteral("smartFoldersSection"));
    m_vaults = new ListSection(QStringLiteral("obsidianSection"));
    m_cloud = new ListSection(QStringLiteral("cloudSection"));
    m_recentFolders = new ListSection(QStringLiteral("recentFoldersSection"));
    m_recentFiles = new ListSection(QStringLiteral("recentFilesSection"));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sidebarContent"));
    m_group = new QVBoxLayout(content);
    m_group->setContentsMargins(0, 6, 0, 0);
    m_group->setSpacing(0);
    // This is the top-to-bottom order inside the scroll area; Recent Files is not here, because it
    // sits below the scroll area in the outer layout.
    for (QWidget *part : std::initializer_list<QWidget *>{
             m_outline, m_pinned, m_shelf, m_smartFolders, m_vaults, m_cloud, m_recentFolders})
        m_group->addWidget(part);
    // The empty note stands centred in the room the sections leave below them, never over
    // their rows: with many recent folders it moves down, and the column scrolls to it.
    m_emptyNote = new QLabel;
    m_emptyNote->setObjectName(QStringLiteral("sidebarEmptyNote"));
    m_emptyNote->setAlignment(Qt::AlignCenter);
    // Longer languages need more than the column's width: wrap rather than clip.
    m_emptyNote->setWordWrap(true);
    m_emptyNote->setContentsMargins(12, 12, 12, 12);
    m_emptyNote->setForegroundRole(QPalette::PlaceholderText);
    // The note lets mouse events through to the content it lies over.
    m_emptyNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Equal stretches above and below centre the note in whatever height the sections leave
    // unused.
    m_group->addStretch();
    m_group->addWidget(m_emptyNote);
    m_group->addStretch();
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable scroll widget tracks the viewport, so the stretches receive the spare height.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    // Neither the viewport nor the content fills its background, so the column's own background
    // shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    m_addButton = new QToolButton;
    m_addButton->setObjectName(QStringLiteral("sidebarAddButton"));
    m_addButton->setAutoRaise(true);
    // InstantPopup opens the menu on press, with no separate arrow.
    m_addButton->setPopupMode(QToolButton::InstantPopup);
    m_addButton->setFixedWidth(40);
    auto *addMenu = new QMenu(m_addButton);
    // The menu is rebuilt each time just before it shows, so it reflects the current categories
    // and the confirmation setting.
    connect(addMenu, &QMenu::aboutToShow, this, &SidebarView::fillAddMenu);
    m_addButton->setMenu(addMenu);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->addWidget(m_addButton);
    bar->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The scroll area takes the spare height; refreshParts hands it to Recent Files when the
    // scroll area is hidden.
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_recentFiles);
    layout->addLayout(bar);

    // The outline's height is pinned to its size hint and re-pinned whenever its content height
    // changes, so it never takes extra room.
    connect(m_outline, &OutlineView::contentHeightChanged, this,
            [this] { m_outline->setFixedHeight(m_outline->sizeHint().height()); });
    // The outline is as high as its rows; the column's spare room goes below the sections.
    m_outline->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_outline->setFixedHeight(m_outline->sizeHint().height());
}

void SidebarView::observeStores()
{
    // A category change updates both the empty note and the set of watched folders.
    connect(m_env.directories, &DirectoryStore::categoriesChanged, this,
            &SidebarView::refreshEmptyNote);
    connect(m_env.directories, &DirectoryStore::categoriesChanged, this,
            &SidebarView::watchShownFolders);
    // Null stores are skipped, so optional lists simply never refresh from signals.
    auto follow = [this](Core::PathListStore *store, void (SidebarView::*refresh)()) {
        if (store)
            connect(store, &Core::PathListStore::pathsChanged, this, refresh);
    };
    follow(m_env.pinned, &SidebarView::refreshPinned);
    follow(m_env.shelf, &SidebarView::refreshShelf);
    follow(m_env.recentFiles, &SidebarView::refreshRecentFiles);
    follow(m_env.recentDirectories, &SidebarView::refreshRecentFolders);
    if (m_env.smartFolders)
        connect(m_env.smartFolders, &Core::SmartFoldersStore::foldersChanged, this,
                &SidebarView::refreshSmartFolders);
    if (m_env.vaults)
        connect(m_env.vaults, &ObsidianVaultsStore::changed, this, &SidebarView::refreshVaults);
    Core::UserDefaults &defaults = *m_env.defaults;
    // A change to any of these five settings re-lays out the column and rebuilds both recent
    // lists.
    for (const QString &key :
         {App::Settings::showRecentFiles.name(), App::Settings::recentFilesLimit.name(),
          Settings::showRecentDirectories.name(), Settings::recentFilesCollapsed.name(),
          Settings::recentDirectoriesCollapsed.name()})
        defaults.observe(key, this, [this] {
            refreshParts();
            refreshRecentFolders();
            refreshRecentFiles();
        });
    defaults.observe(Settings::cloudSectionCollapsed.name(), this, [this] { refreshCloud(); });
    defaults.observe(Settings::obsidianSectionCollapsed.name(), this, [this] { refreshVaults(); });
}

void SidebarView::refreshAll()
{
    // The plus icon is tinted with the current text colour, which is why refreshAll runs again on
    // palette changes.
    m_addButton->setIcon(
        symbolRowIcon(QStringLiteral("plus"), palette().color(QPalette::WindowText)));
    m_addButton->setToolTip(text(u"カテゴリの追加・ディレクトリの登録", "Add Category or Folder"));
    refreshPinned();
    refreshShelf();
    refreshSmartFolders();
    refreshVaults();
    refreshCloud();
    refreshRecentFolders();
    refreshRecentFiles();
    refreshParts();
    refreshEmptyNote();
}

void SidebarView::watchShownFolders()
{
    // The watched set is the recent folders currently shown plus every registered directory at
    // every depth.
    QStringList folders = m_shownRecentFolders;
    // Held in a std::function so the lambda can call itself for nested children.
    std::function<void(const QList<Core::RegisteredDirectory> &)> collect = [&](const auto &list) {
        for (const Core::RegisteredDirectory &directory : list) {
            folders.append(directory.path);
            collect(directory.children);
        }
    };
    for (const SidebarCategory &category : m_env.directories->categories())
        collect(category.directories);
    // The whole list is handed over on each call.
    m_presence->watch(folders);
}

// Every change inside a watched folder is reported too: the folder is asked about
// again, and the rows change only when the answer does.
void SidebarView::folderPresenceChanged(const QString &path)
{
    // Every folder event only triggers a new disk question; the rows follow once PathPresence
    // reports the answer.
    m_paths->recheck(path);
}

void SidebarView::pathPresenceChanged(const QString &path)
{
    // The outline is told first; then only the lists whose stored paths contain this exact string
    // are rebuilt.
    m_outline->outlineModel().folderPresenceChanged(path);
    const auto holds = [&path](const Core::PathListStore *store) {
        return store && store->paths().contains(path);
    };
    if (holds(m_env.recentDirectories))
        refreshRecentFolders();
    if (holds(m_env.recentFiles))
        refreshRecentFiles();
    if (holds(m_env.pinned))
        refreshPinned();
    if (holds(m_env.shelf))
        refreshShelf();
}

void SidebarView::refreshParts()
{
    // columnParts decides what is visible from three flags: whether Recent Files is shown, whether
    // it is expanded, and whether Recent Folders is shown.
    const ColumnParts parts =
        columnParts(App::Settings::showRecentFiles.read(*m_env.defaults), m_recentFilesExpanded,
                    Settings::showRecentDirectories.read(*m_env.defaults));
    m_scroll->setVisible(parts.outlineAndSections);
    m_recentFolders->setVisible(parts.recentFolders);
    m_recentFiles->setVisible(parts.recentFiles);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // With the scroll area hidden, Recent Files takes stretch 1 and fills the column; otherwise it
    // keeps its own height.
    layout->setStretchFactor(m_recentFiles, parts.outlineAndSections ? 0 : 1);
}

void SidebarView::refreshEmptyNote()
{
    // The text is set again on every call so that a language change reaches it.
    m_emptyNote->setText(text(u"下の＋ボタンか\nフォルダのドロップで登録",
                              "Use the + button below,\nor drop a folder here"));
    m_emptyNote->setVisible(showsEmptyNote(*m_env.directories));
}

void SidebarView::changeEvent(QEvent *event)
{
    // Texts and tinted icons are baked into the widgets, so a language or palette change rebuilds
    // everything.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refreshAll();
    QWidget::changeEvent(event);
}

void SidebarView::setVolumesSection(QWidget *section)
{
    m_volumes = section;
    // The volumes section is inserted directly above Recent Folders inside the scroll area.
    m_group->insertWidget(m_group->indexOf(m_recentFolders), section);
}

void SidebarView::setCloudLocations(const QList<CloudLocation> &locations)
{
    m_cloudLocations = locations;
    refreshCloud();
}

// The menu command: switches Recent Files on and expands it when it was off, otherwise
// flips the expansion; the section is never left folded.
void SidebarView::toggleRecentFilesExpanded()
{
    // The folded flag is cleared first in both branches. When shown, the expansion flips; when
    // hidden, the section is switched on and expanded.
    Settings::recentFilesCollapsed.write(*m_env.defaults, false);
    if (App::Settings::showRecentFiles.read(*m_env.defaults)) {
        m_recentFilesExpanded = !m_recentFilesExpanded;
    } else {
        m_recentFilesExpanded = true;
        App::Settings::showRecentFiles.write(*m_env.defaults, true);
    }
    refreshParts();
    refreshRecentFiles();
}

void SidebarView::fillAddMenu()
{
    QMenu *menu = m_addButton->menu();
    menu->clear();
    // addMenuItems decides the entries from the categories and from whether removal confirmation
    // is suppressed.
    const auto items = addMenuItems(*m_env.directories,
                                    Settings::suppressRemovalConfirmation.read(*m_env.defaults));
    for (const AddMenuItem &item : items) {
        switch (item.kind) {
        case AddMenuItem::Kind::AddCategory:
            menu->addAction(Core::plainButtonText(item.title), this, &SidebarView::addCategory);
            break;
        case AddMenuItem::Kind::Divider:
            menu->addSeparator();
            break;
        case AddMenuItem::Kind::AddFolderTo:
            menu->addAction(Core::plainButtonText(item.title), this,
                            [this, id = *item.category] { addRegisteredFolders(id); });
            break;
        case AddMenuItem::Kind::AskAgainBeforeRemoving:
            menu->addAction(Core::plainButtonText(item.title), this, [this] {
                // Turns removal confirmation back on.
                Settings::suppressRemovalConfirmation.write(*m_env.defaults, false);
            });
            break;
        }
    }
}

void SidebarView::addCategory()
{
    // A cancelled or empty answer adds no category.
    if (const auto name = m_env.dialogs->askCategoryName(window()))
        m_env.directories->addCategory(*name);
}

void SidebarView::addRegisteredFolders(const QUuid &category)
{
    // Without a folder chooser in the environment, the command does nothing.
    if (!m_env.chooseFolders)
        return;
    const QStringList folders =
        m_env.chooseFolders(window(), {text(u"サイドバーに表示するディレクトリを選択してください",
                                            "Choose a folder to show in the sidebar"),
                                       text(u"登録", "register|Add"), QString()});
    // An empty choice, such as a cancel, registers nothing.
    if (!folders.isEmpty())
        registerFolders(*m_env.directories, *m_env.tabs, folders, category);
}

void SidebarView::addFavourite(const Core::RegisteredDirectory &parent)
{
    if (!m_env.chooseFolders)
        return;
    const QStringList folders =
        m_env.chooseFolders(window(), {nestFoldersMessage(parent),
                                       text(u"お気に入り登録", "favorite|Add"), parent.path});
    // nestFolders is called even when the chooser returns no folders.
    nestFolders(*m_env.directories, parent.id, folders);
}

void SidebarView::confirmRemoveFromSidebar(const Core::RegisteredDirectory &directory)
{
    // The dialog appears only while confirmation is not suppressed; declining returns before
    // anything is removed, and suppression is stored only when the answer asks for it.
    if (!Settings::suppressRemovalConfirmation.read(*m_env.defaults)) {
        const RemovalAnswer answer =
            m_env.dialogs->confirmRemoval(window(), removalQuestion(), removalDetails(directory));
        if (!answer.remove)
            return;
        if (storesSuppression(answer))
            Settings::suppressRemovalConfirmation.write(*m_env.defaults, true);
    }
    removeFromSidebar(*m_env.directories, *m_env.tabs, directory.id);
}

void SidebarView::requestDeleteCategory(const QUuid &id)
{
    // The id is looked up again in the store, and an id that is not found is ignored.
    const auto &categories = m_env.directories->categories();
    const auto it = std::find_if(categories.cbegin(), categories.cend(),
                                 [&](const SidebarCategory &c) { return c.id == id; });
    if (it == categories.cend())
        return;
    if (m_env.dialogs->confirmDeleteCategory(window(), deleteCategoryQuestion(),
                                             deleteCategoryDetails(*it)))
        deleteCategory(*m_env.directories, *m_env.tabs, id);
}

void SidebarView::beginRenameDirectory(const Core::RegisteredDirectory &directory)
{
    const auto answer =
        m_env.dialogs->askDisplayName(window(), directory.name(), displayNameDetails(directory));
    // Change stores the typed name and Reset stores an empty name; any other choice leaves the
    // name as it is.
    if (answer.choice == SidebarDialogs::DisplayNameChoice::Change)
        m_env.directories->setDisplayName(directory.id, answer.text);
    else if (answer.choice == SidebarDialogs::DisplayNameChoice::Reset)
        m_env.directories->setDisplayName(directory.id, QString());
}

bool SidebarView::dropOnColumn(const QStringList &paths)
{
    // Returns true for any non-empty list, whatever registerFolders did with it.
    registerFolders(*m_env.directories, *m_env.tabs, paths, std::nullopt);
    return !paths.isEmpty();
}

bool SidebarView::dropOnShelf(const QStringList &paths)
{
    if (!m_env.shelf)
        return false;
    // ensureActiveTabRoot runs after each appended path, not once after the loop.
    for (const QString &path : paths) {
        m_env.shelf->append(path);
        ensureActiveTabRoot(*m_env.directories, *m_env.tabs);
    }
    return !paths.isEmpty();
}

void SidebarView::dragEnterEvent(QDragEnterEvent *event)
{
    m_dropArea->enter(event);
}

void SidebarView::dragMoveEvent(QDragMoveEvent *event)
{
    m_dropArea->move(event);
}

void SidebarView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropArea->leave();
}

void SidebarView::dropEvent(QDropEvent *event)
{
    m_dropArea->drop(event);
}

void SidebarView::paintEvent(QPaintEvent *)
{
    // The view paints nothing of its own except the drop area's tint.
    m_dropArea->paint();
}

void SidebarView::openSidebarPath(const QString &path)
{
    // Asks PathPresence what the path is. A folder opens as a directory; anything else is recorded
    // in Recent Files and opened as a file, and each callback is skipped if it is absent.
    m_paths->ask(path, [this, path](Core::PathPresence::Kind kind) {
        if (kind == Core::PathPresence::Kind::Folder) {
            if (m_env.openDirectory)
                m_env.openDirectory(path);
            return;
        }
        if (m_env.recentFiles)
            m_env.recentFiles->add(path);
        if (m_env.openFile)
            m_env.openFile(path);
    });
}

} // namespace Sidebar::Ui
