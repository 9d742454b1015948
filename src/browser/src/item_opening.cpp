/*
 * Opens items handed over by the item menu and other actions: files go to the platform opener
 * through the host's services and are recorded in recent files, plain folders are shown in place
 * or in a new tab, and duplicate or storage scans open a new tab on the current tab's root. All
 * state lives in the host it was given.
 */
#include "browser/item_opening.h"

#include "app/browser_tabs_model.h"
#include "browser/browser_services.h"
#include "core/open_with.h"
#include "core/path_list_store.h"

namespace Browser {

ItemOpening::ItemOpening(ItemActionHost host) : m_host(std::move(host)) {}

void ItemOpening::open(const QList<Core::FileItem> &items)
{
    std::optional<QString> folder;
    // Every file is opened in list order; of the plain folders only the last one is shown, after
    // the files.
    for (const Core::FileItem &item : items) {
        if (item.isPlainFolder())
            folder = item.path();
        else
            openFile(item.path());
    }
    if (folder)
        m_host.showFolder(*folder);
}

void ItemOpening::open(const Core::FileItem &item, bool inNewTab)
{
    // Without a tabs model a new-tab request falls back to showing the folder in place.
    if (!item.isPlainFolder())
        openFile(item.path());
    else if (inNewTab && m_host.context->tabs)
        m_host.context->tabs->openInNewTab(item.path());
    else
        m_host.showFolder(item.path());
}

void ItemOpening::openFile(const QString &path)
{
    // The path is recorded as recent before opening, so a failed open still appears there; failure
    // only beeps.
    if (m_host.services->recentFiles)
        m_host.services->recentFiles->add(path);
    if (!m_host.services->openPath(path))
        m_host.beep();
}

void ItemOpening::showPackageContents(const Core::FileItem &item)
{
    m_host.showFolder(item.path());
}

void ItemOpening::reveal(const QString &path)
{
    if (m_host.services->items.reveal)
        m_host.services->items.reveal(path);
}

void ItemOpening::openInSiblingApp(const QString &folder)
{
    if (m_host.services->items.openInSiblingApp)
        m_host.services->items.openInSiblingApp(folder);
}

std::optional<QUuid> ItemOpening::registeredRoot() const
{
    const App::BrowserTabsModel *tabs = m_host.context->tabs;
    // Empty when the context has no tabs model or its tab id names no tab.
    const App::BrowserTab *tab = tabs ? tabs->tab(m_host.context->tabId) : nullptr;
    return tab ? tab->rootId : std::nullopt;
}

// The id of a root of the tab's own names no registered folder: a new tab given it
// would show no folder at all.
void ItemOpening::findDuplicates(const QString &scope)
{
    if (App::BrowserTabsModel *tabs = m_host.context->tabs)
        tabs->newTab(registeredRoot(), scope, scope, std::nullopt);
}

void ItemOpening::analyzeStorage(const QString &scope)
{
    // Same as findDuplicates except that the scope goes in the last argument instead of the third.
    if (App::BrowserTabsModel *tabs = m_host.context->tabs)
        tabs->newTab(registeredRoot(), scope, std::nullopt, scope);
}

void ItemOpening::openWith(const QStringList &paths, const QString &applicationId)
{
    // Nothing happens without paths or an application list; paths become recent only after a
    // successful open, and failure beeps.
    if (paths.isEmpty() || !m_host.services->items.applications)
        return;
    if (!Core::OpenWith::open(*m_host.services->items.applications, applicationId, paths))
        return m_host.beep();
    if (m_host.services->recentFiles)
        for (const QString &path : paths)
            m_host.services->recentFiles->add(path);
}

} // namespace Browser
