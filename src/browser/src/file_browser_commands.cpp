/*
 * Connects the browser to the application's command notifications. Window-bound commands register
 * through observeBound, which adds two checks before acting. actsOn checks the notification is for
 * this browser's window. The command's scope must also allow acting where the keyboard focus is,
 * which commandFocus reports. File changes, watched folder changes, focusing the search and
 * applying a saved search act in every browser. Quick Look is toggled here and follows the
 * selection.
 */
#include "browser/file_browser_view.h"

#include "app/browser_tabs_model.h"
#include "app/key_routing.h"
#include "browser/folder_search.h"
#include "browser/git_status_model.h"
#include "browser/item_actions.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/smart_folder.h"
#include "core/url_path.h"

#include <QMimeData>

namespace Browser {

using namespace Core::Names;

// The commands a browser serves. Those bound to a window act only in the browser of
// the notification's window, or of the key window when it names none; the rest act in
// every browser on screen.
void FileBrowserView::observeCommands()
{
    Core::NotificationCenter &center = *m_services.center;
    // Get Info opens one panel: in the browser of the window the command is for.
    center.observe(tessalineShowInfo, this, [this](const Core::Notification &n) {
        if (actsOn(n))
            showInfo();
    });
    center.observe(tessalineRunCustomAction, this,
                   [this](const Core::Notification &n) { runCustomActionNotification(n); });
    center.observe(tessalineFilesChanged, this, [this](const Core::Notification &) {
        // Any file change reloads without keeping the selection, re-runs the search and forces a
        // Git refresh.
        reload(false);
        m_search->refresh();
        m_git->refresh(currentFolder(), true);
    });
    center.observe(tessalineWatchedFolderChanged, this, [this](const Core::Notification &n) {
        const auto path = Core::notificationObject<QString>(n.object);
        // Only a browser showing the changed folder reloads, keeping its selection; the notified
        // path is compared with the standardized current folder.
        if (path && *path == Core::UrlPath::standardized(currentFolder())) {
            reload(true);
            m_git->refresh(currentFolder(), true);
        }
    });
    center.observe(tessalineFocusSearch, this,
                   [this](const Core::Notification &) { m_search->setPresented(true); });
    center.observe(tessalineApplySearch, this, [this](const Core::Notification &n) {
        if (const auto folder = Core::notificationObject<Core::SmartFolder>(n.object))
            m_search->applySmartFolder(*folder);
    });
    observeBound(tessalineSaveSearch, [this] { m_search->beginSaveSearch(); });
    observeBound(tessalineQuickLook, [this] { toggleQuickLook(); });
    // A preview this browser asked for moves with its selection.
    connect(this, &FileBrowserView::selectionChanged, this, [this] {
        const auto item = firstSelectedItem();
        if (item && m_services.quickLook.follow)
            m_services.quickLook.follow(item->path(), this);
    });
    observeBound(tessalineCopyPath, [this] { m_actions->copyPaths(commandPaths()); });
    observeBound(tessalineInsertPathToTerminal, [this] { insertPathsIntoTerminal(); });
    observeBound(tessalineRename, [this] {
        // Without a focus probe rename goes ahead; with one it is skipped only while a text field
        // has focus.
        if (!m_focusProbe || m_focusProbe() != CommandFocus::Text)
            renameCommand();
    });
    observeBound(tessalineExpandSelection, [this] { expandSelected(); });
    observeBound(tessalineCollapseSelection, [this] { collapseSelected(); });
    observeBound(tessalineNewFolder, [this] { m_actions->newFolder(currentFolder()); });
    observeBound(tessalineDuplicate, [this] { m_actions->duplicate(selectedPaths()); });
    observeBound(tessalineCopy, [this] {
        // Copy, paste and select all need a probe reporting the file list; when there is no probe
        // they do nothing.
        if (m_focusProbe && m_focusProbe() == CommandFocus::FileList)
            m_actions->copy(selectedUrls());
    });
    observeBound(tessalinePaste, [this] {
        if (m_focusProbe && m_focusProbe() == CommandFocus::FileList)
            Q_EMIT pasteRequested();
    });
    observeBound(tessalineSelectAll, [this] {
        if (m_focusProbe && m_focusProbe() == CommandFocus::FileList)
            selectAll();
    });
    observeBound(tessalineTrash, [this] { m_actions->trash(selectedPaths()); });
    observeBound(tessalineDeletePermanently, [this] { deletePermanentlyCommand(); });
    observeBound(tessalineOpen, [this] { m_actions->open(selectedItems()); });
    observeBound(tessalineBack, [this] {
        if (!m_context.tabs || !m_context.tabs->goBack(m_context.tabId))
            beep();
    });
    observeBound(tessalineForward, [this] {
        if (!m_context.tabs || !m_context.tabs->goForward(m_context.tabId))
            beep();
    });
    observeBound(tessalineGoUp, [this] { goUp(); });
}

void FileBrowserView::toggleQuickLook()
{
    const QuickLookPort &preview = m_services.quickLook;
    // Closes an open preview, or else shows the first selected item. Each port function is checked
    // before calling, because any may be unset.
    if (preview.isVisible && preview.isVisible()) {
        if (preview.close)
            preview.close();
        return;
    }
    const auto item = firstSelectedItem();
    if (item && preview.show)
        preview.show(item->path(), this);
}

// The file commands also check where the keyboard focus is: chosen from a menu while
// the user types in the terminal or a field, they leave the files alone.
void FileBrowserView::observeBound(const QString &name, std::function<void()> act)
{
    Q_ASSERT(isWindowTargeted(name));
    // The scope is looked up once at registration and captured, not on each notification.
    const App::CommandScope scope = App::notificationScope(name);
    m_services.center->observe(name, this,
                               [this, scope, act = std::move(act)](const Core::Notification &n) {
                                   // Both the window check and the focus check must pass.
                                   if (actsOn(n) && App::commandActs(scope, commandFocus()))
                                       act();
                               });
}

App::KeyFocus FileBrowserView::commandFocus() const
{
    // With no probe, focus counts as being on the file list.
    if (!m_focusProbe)
        return App::KeyFocus::FileList;
    switch (m_focusProbe()) {
    case CommandFocus::Text:
        return App::KeyFocus::TextField;
    case CommandFocus::FileList:
        return App::KeyFocus::FileList;
    case CommandFocus::Elsewhere:
        break;
    }
    return App::KeyFocus::Elsewhere;
}

bool FileBrowserView::actsOn(const Core::Notification &notification) const
{
    // With no key window provider, null stands for the key window.
    QObject *keyWindow = m_services.keyWindow ? m_services.keyWindow() : nullptr;
    return Core::browserShouldAct(m_window.data(), notification.objectAsQObject(), keyWindow);
}

} // namespace Browser
