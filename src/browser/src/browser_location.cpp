/*
 * Supplies a file browser view with its location bars: the breadcrumb folders from the browser
 * root down to the current folder, the path bar segments of the selection or current folder, and
 * the status bar text. Nothing is cached here; each getter reads the view's current folder,
 * selection, listing and defaults anew, so listeners re-query after barsChanged,
 * followTerminalChanged or noticeChanged. A path segment click probes the disk through askDisk and
 * acts only if no newer click or folder change came first. The follow-terminal folder comes from
 * the tabs model's active tab and is posted to the window as a notification.
 */
#include "browser/browser_location.h"

#include "browser/browser_services.h"

#include "app/app_settings.h"
#include "app/browser_tabs_model.h"
#include "browser/file_browser_view.h"
#include "core/byte_count.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"
#include "core/user_defaults.h"

#include <memory>
#include <utility>

namespace Browser {

// The bars follow their settings at once, in every browser; the follow button also
// follows the tabs (the terminal folder of the active tab).
BrowserLocation::BrowserLocation(FileBrowserView &view, const BrowserServices &services)
    : QObject(&view), m_view(view), m_services(services)
{
    // Both bar settings raise the single barsChanged, since listeners re-read showPathBar and
    // showStatusBar anyway; each observer gets this object as its context.
    Core::UserDefaults &defaults = view.defaults();
    for (const auto *setting : {&App::Settings::showPathBar, &App::Settings::showStatusBar})
        defaults.observe(setting->name(), this, [this] { Q_EMIT barsChanged(); });
    defaults.observe(App::Settings::terminalEnabled.name(), this,
                     [this] { Q_EMIT followTerminalChanged(); });
    // Without a tabs model only the terminal setting can change the follow button, and
    // followTerminalFolder then returns nullopt in any case.
    if (view.context().tabs)
        connect(view.context().tabs, &App::BrowserTabsModel::tabsChanged, this,
                &BrowserLocation::followTerminalChanged);
}

// Both the current folder and the root are standardized first, so differently written forms of the
// same path compare alike in ancestors.
QStringList BrowserLocation::breadcrumbFolders() const
{
    return Core::UrlPath::ancestors(Core::UrlPath::standardized(m_view.currentFolder()),
                                    Core::UrlPath::standardized(m_view.context().root.path));
}

QString BrowserLocation::pathBarTarget() const
{
    // A selection wins: the path bar shows the first selected item's path, and the current folder
    // only when nothing is selected.
    if (const std::optional<Core::FileItem> selected = m_view.selection().first())
        return selected->path();
    return m_view.currentFolder();
}

bool BrowserLocation::pathBarTargetIsFolder() const
{
    const std::optional<Core::FileItem> selected = m_view.selection().first();
    // Kept in step with pathBarTarget: with no selection the target is the current folder, hence
    // true.
    return !selected || selected->isDirectory();
}

QStringList BrowserLocation::pathBarSegments() const
{
    // Unlike breadcrumbFolders, the segments run up to the filesystem root "/", not the browser's
    // root.
    return Core::UrlPath::ancestors(Core::UrlPath::standardized(pathBarTarget()),
                                    QStringLiteral("/"));
}

// A segment may lie on a network mount that stopped answering, where a status call
// blocks for minutes: the window must not wait for it. No time limit either, as a slow
// but live folder must still open.
void BrowserLocation::activatePathSegment(const QString &path)
{
    using Kind = Core::PathPresence::Kind;
    // Each click bumps the counter; the captured value lets done tell whether a newer click has
    // come since.
    const quint64 click = ++m_segmentClicks;
    const QString shown = m_view.currentFolder();
    // The probe result lives in a shared cell that both work and done hold, as they may run at
    // different times after this call returns; it stays Unknown unless work writes it.
    auto kind = std::make_shared<Kind>(Kind::Unknown);
    auto work = [path, kind] { *kind = Core::PathPresence::probeDisk(path); };
    auto done = [this, path, kind, click, shown] {
        // Example: clicking /a then /b sets m_segmentClicks to 2, so the answer for /a, captured
        // as click 1, is dropped; so is any answer arriving after the browser moved to another
        // folder.
        if (click == m_segmentClicks && m_view.currentFolder() == shown)
            openPathSegment(path, *kind);
    };
    askDisk(m_services, path, this, std::move(work), std::move(done));
}

void BrowserLocation::openPathSegment(const QString &path, Core::PathPresence::Kind kind)
{
    using Kind = Core::PathPresence::Kind;
    // Folders open in the browser; an Other item goes to openPath, with a beep only when openPath
    // reports failure and a beep service exists; any other kind does nothing.
    if (kind == Kind::Folder)
        m_view.setCurrentFolder(path);
    else if (kind == Kind::Other && m_services.openPath && !m_services.openPath(path) &&
             m_services.beep)
        m_services.beep();
}

std::optional<QString> BrowserLocation::followTerminalFolder(bool terminalEnabled) const
{
    // Returns the folder the follow button would go to, or nullopt when the terminal is off, there
    // is no tabs model or active tab, the tab has no path, or the browser already shows that
    // folder.
    if (!terminalEnabled || !m_view.context().tabs)
        return std::nullopt;
    const App::BrowserTab *tab = m_view.context().tabs->activeTab();
    if (!tab)
        return std::nullopt;
    std::optional<QString> terminal = tab->terminalPath;
    // A tab with no terminal path falls back to its current path, standardized; a terminal path is
    // used as it stands.
    if (!terminal && tab->currentPath)
        terminal = Core::UrlPath::standardized(*tab->currentPath);
    if (!terminal || *terminal == Core::UrlPath::standardized(m_view.currentFolder()))
        return std::nullopt;
    return terminal;
}

void BrowserLocation::followTerminal(const QString &folder)
{
    // Navigation is posted as a notification to the view's window, carrying the folder as a URL,
    // instead of setting the current folder here.
    m_services.center->postIn(m_view.window(), Core::Names::tessalineGoTo,
                              QVariant::fromValue(Core::UrlPath::toUrl(folder)));
}

bool BrowserLocation::showPathBar() const
{
    return App::Settings::showPathBar.read(m_view.defaults());
}

bool BrowserLocation::showStatusBar() const
{
    // A notice forces the status bar visible even when the setting hides it.
    return !m_notice.isEmpty() || App::Settings::showStatusBar.read(m_view.defaults());
}

void BrowserLocation::showNotice(const QString &text, const QList<Core::FileItem> &deleteOffer,
                                 const QString &details)
{
    // An identical notice emits nothing, so repeated calls do not disturb listeners.
    if (text == m_notice && deleteOffer == m_deleteOffer && details == m_noticeDetails)
        return;
    m_notice = text;
    m_deleteOffer = deleteOffer;
    m_noticeDetails = details;
    Q_EMIT noticeChanged();
}

std::optional<QString> BrowserLocation::followTerminalFolder() const
{
    // Reads the terminal setting from the view's defaults and defers to the overload.
    return followTerminalFolder(App::Settings::terminalEnabled.read(m_view.defaults()));
}

QString BrowserLocation::loadingText()
{
    return Core::localizedText(QStringLiteral("読み込み中…"), QStringLiteral("Loading…"));
}

QString BrowserLocation::unlistedText() const
{
    // Loading is reported before a disk refusal; an empty result means the folder has been listed.
    if (m_view.isLoading())
        return loadingText();
    if (m_view.isRefusedByDisk())
        return diskBusyText(m_view.currentFolder());
    return {};
}

QString BrowserLocation::statusBarText() const
{
    if (!m_notice.isEmpty())
        return m_notice;
    // A folder not listed yet is not known to be empty.
    if (const QString unlisted = unlistedText(); !unlisted.isEmpty())
        return unlisted;
    // Example in English: 12 displayed items with 3 selected and known free space give "12 items
    // (3 selected), " followed by the formatted size and " available".
    QString text =
        Core::localizedCount(QStringLiteral("{0} 項目"), QStringLiteral("{0} item"),
                             QStringLiteral("{0} items"), m_view.displayedItems().size());
    if (!m_view.selection().isEmpty())
        text += Core::localizedCount(QStringLiteral("（{0} 項目を選択）"),
                                     QStringLiteral(" ({0} selected)"),
                                     QStringLiteral(" ({0} selected)"), m_view.selection().count());
    // Free space is appended only when the listing knows it.
    if (m_view.listing().freeSpace())
        text += Core::localizedText(QStringLiteral("、空き {0}"), QStringLiteral(", {0} available"),
                                    Core::formatByteCount(*m_view.listing().freeSpace()));
    return text;
}

} // namespace Browser
