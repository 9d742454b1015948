#include "browser/browser_commands.h"

#include "app/browser_tabs_model.h"
#include "app/key_routing.h"
#include "browser/file_browser_view.h"
#include "browser/folder_search.h"
#include "browser/git_status_model.h"
#include "browser/item_actions.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/smart_folder.h"
#include "core/url_path.h"

namespace Browser {

using namespace Core::Names;

BrowserCommands::BrowserCommands(FileBrowserView &view, const BrowserServices &services)
    : QObject(&view), m_view(view), m_services(services)
{
    observeEverywhere();
    observeBound();
}

// The commands every browser on screen serves, each deciding by what it carries.
void BrowserCommands::observeEverywhere()
{
    Core::NotificationCenter &center = *m_services.center;
    // Get Info opens one panel: in the browser of the window the command is for.
    center.observe(tessalineShowInfo, this, [this](const Core::Notification &n) {
        if (isForThisWindow(n))
            showInfo();
    });
    center.observe(tessalineRunCustomAction, this,
                   [this](const Core::Notification &n) { runCustomAction(n); });
    center.observe(tessalineFilesChanged, this, [this](const Core::Notification &) {
        m_view.reload(false);
        m_view.search().refresh();
        m_view.gitStatus().refresh(m_view.currentFolder(), true);
        Q_EMIT m_view.filesChanged();
    });
    center.observe(tessalineWatchedFolderChanged, this, [this](const Core::Notification &n) {
        const auto path = Core::notificationObject<QString>(n.object);
        if (path && *path == Core::UrlPath::standardized(m_view.currentFolder())) {
            m_view.watchAgainIfEnded();
            m_view.reload(true);
            m_view.gitStatus().refresh(m_view.currentFolder(), true);
        }
    });
    center.observe(tessalineFocusSearch, this,
                   [this](const Core::Notification &) { m_view.search().setPresented(true); });
    center.observe(tessalineApplySearch, this, [this](const Core::Notification &n) {
        if (const auto folder = Core::notificationObject<Core::SmartFolder>(n.object))
            m_view.search().applySmartFolder(*folder);
    });
}

void BrowserCommands::observeBound()
{
    FileBrowserView &v = m_view;
    bind(tessalineSaveSearch, [&v] { v.search().beginSaveSearch(); });
    bind(tessalineQuickLook, [this] { toggleQuickLook(); });
    bind(tessalineCopyPath, [this, &v] { v.actions().files().copyPaths(commandPaths()); });
    bind(tessalineInsertPathToTerminal, [this] { insertPathsIntoTerminal(); });
    bind(tessalineRename, [this] { renameCommand(); });
    bind(tessalineExpandSelection, [&v] { v.modes().expandSelected(); });
    bind(tessalineCollapseSelection, [&v] { v.modes().collapseSelected(); });
    bind(tessalineNewFolder, [&v] { v.actions().files().newFolder(v.currentFolder()); });
    bind(tessalineDuplicate, [&v] { v.actions().files().duplicate(v.selection().paths()); });
    bind(tessalineCopy, [&v] { v.actions().files().copy(v.selection().urls()); });
    bind(tessalinePaste, [&v] { Q_EMIT v.pasteRequested(); });
    bind(tessalineSelectAll, [&v] { v.selection().selectAll(); });
    bind(tessalineTrash, [&v] { v.actions().files().trash(v.selection().paths()); });
    bind(tessalineDeletePermanently, [this] { deletePermanentlyCommand(); });
    bind(tessalineOpen, [&v] { v.actions().opening().open(v.selection().items()); });
    bind(tessalineBack, [this] { goBack(false); });
    bind(tessalineForward, [this] { goBack(true); });
    bind(tessalineGoUp, [this] { goUp(); });
}

void BrowserCommands::bind(const QString &name, std::function<void()> act)
{
    Q_ASSERT(isWindowTargeted(name));
    m_services.center->observe(name, this,
                               [this, name, act = std::move(act)](const Core::Notification &n) {
                                   if (isForThisWindow(n) && focusLetsBrowserAct(name, n))
                                       act();
                               });
}

bool BrowserCommands::isForThisWindow(const Core::Notification &notification) const
{
    return notification.isFor(m_view.window());
}

// Chosen from a menu while the user types in the terminal or a field, a file command
// leaves the files alone; Copy, Paste and Select All act on the files only while the
// file list has the focus. The window's own commands (Back, Quick Look, ...) act
// wherever the focus is. A command that came with no focus (the palette, the toolbar)
// counts as given to the file list.
bool BrowserCommands::focusLetsBrowserAct(const QString &name,
                                          const Core::Notification &notification) const
{
    const App::KeyFocus focus = App::commandFocus(notification).value_or(App::KeyFocus::FileList);
    const App::CommandReceiver receiver = App::commandReceiver(App::notificationScope(name), focus);
    return receiver == App::CommandReceiver::Browser || receiver == App::CommandReceiver::Window;
}

// A custom action runs in the browser of the window it was chosen in, whatever window
// its object names, on the selected items in display order (possibly none).
void BrowserCommands::runCustomAction(const Core::Notification &notification)
{
    if (m_view.window() != notification.givenIn())
        return;
    const auto action = Core::notificationObject<Core::CustomAction>(
        notification.userInfo.value(Core::customActionKey));
    if (!action || !m_services.runCustomAction)
        return;
    m_services.runCustomAction(*action, m_view.selection().paths(), m_view.currentFolder());
}

void BrowserCommands::goBack(bool forward)
{
    App::BrowserTabsModel *tabs = m_view.context().tabs;
    const QUuid tab = m_view.context().tabId;
    const bool moved = tabs && (forward ? tabs->goForward(tab) : tabs->goBack(tab));
    if (!moved)
        beep();
}

void BrowserCommands::beep() const
{
    if (m_services.beep)
        m_services.beep();
}

// Copy Path and Insert Path fall back to the folder shown when nothing is selected.
QStringList BrowserCommands::commandPaths() const
{
    QStringList paths = m_view.selection().paths();
    if (paths.isEmpty())
        paths.append(m_view.currentFolder());
    return paths;
}

QString BrowserCommands::copyPathsText() const
{
    return ItemFileActions::pathsText(commandPaths());
}

void BrowserCommands::insertPathsIntoTerminal()
{
    m_view.actions().files().insertPaths(commandPaths());
}

void BrowserCommands::toggleQuickLook()
{
    const QuickLookPort &preview = m_services.quickLook;
    if (preview.isVisible && preview.isVisible()) {
        if (preview.close)
            preview.close();
        return;
    }
    const auto item = m_view.selection().first();
    if (item && preview.show)
        preview.show(item->path(), &m_view);
}

void BrowserCommands::open(const Core::FileItem &item, bool inNewTab)
{
    m_view.actions().opening().open(item, inNewTab);
}

void BrowserCommands::goUp()
{
    if (const auto parent = Core::UrlPath::parentFolder(m_view.currentFolder()))
        m_view.setCurrentFolder(*parent);
}

void BrowserCommands::renameCommand()
{
    m_view.actions().files().beginRename(m_view.selection().items());
}

void BrowserCommands::deletePermanentlyCommand()
{
    const QList<Core::FileItem> selected = m_view.selection().items();
    if (selected.isEmpty())
        return beep();
    m_view.sheets().askToDelete(selected);
}

// The first selected item in display order; with nothing selected, the folder shown.
void BrowserCommands::showInfo()
{
    const auto item = m_view.selection().first();
    // An item whose status is not read yet would show no size and no dates: it is read.
    if (item && (item->statusKnown() || !m_services.fileSystem || !m_services.attributes)) {
        m_view.sheets().setInfoItem(*item);
        return;
    }
    const QString folder = item ? item->path() : m_view.currentFolder();
    if (m_services.fileSystem && m_services.attributes) {
        m_view.sheets().setInfoItem(
            Core::FileItem::fromPath({*m_services.fileSystem, *m_services.attributes}, folder));
        return;
    }
    Core::FileItem::Fields fields;
    fields.path = folder;
    fields.fileName = fields.name = folder.section(QLatin1Char('/'), -1);
    m_view.sheets().setInfoItem(Core::FileItem(std::move(fields)));
}

} // namespace Browser
