#include "browser/file_browser_view.h"

#include "app/app_settings.h"
#include "app/browser_tabs_model.h"
#include "browser/git_status_model.h"
#include "core/byte_count.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"
#include "core/user_defaults.h"

#include <QFileInfo>

#include <utility>

namespace Browser {

QStringList FileBrowserView::breadcrumbFolders() const
{
    return Core::UrlPath::ancestors(Core::UrlPath::standardized(currentFolder()),
                                    Core::UrlPath::standardized(m_context.root.path));
}

QString FileBrowserView::pathBarTarget() const
{
    if (const std::optional<Core::FileItem> selected = m_selection->first())
        return selected->path();
    return currentFolder();
}

QStringList FileBrowserView::pathBarSegments() const
{
    return Core::UrlPath::ancestors(Core::UrlPath::standardized(pathBarTarget()),
                                    QStringLiteral("/"));
}

void FileBrowserView::activatePathSegment(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (info.isDir())
        setCurrentFolder(path);
    else if (m_services.openPath && !m_services.openPath(path))
        beep();
}

std::optional<QString> FileBrowserView::followTerminalFolder(bool terminalEnabled) const
{
    if (!terminalEnabled || !m_context.tabs)
        return std::nullopt;
    const App::BrowserTab *tab = m_context.tabs->activeTab();
    if (!tab)
        return std::nullopt;
    std::optional<QString> terminal = tab->terminalPath;
    if (!terminal && tab->currentPath)
        terminal = Core::UrlPath::standardized(*tab->currentPath);
    if (!terminal || *terminal == Core::UrlPath::standardized(currentFolder()))
        return std::nullopt;
    return terminal;
}

void FileBrowserView::followTerminal(const QString &folder)
{
    m_services.center->postIn(m_window, Core::Names::tessalineGoTo,
                              QVariant::fromValue(Core::UrlPath::toUrl(folder)));
}

bool FileBrowserView::showPathBar() const
{
    return App::Settings::showPathBar.read(*m_services.defaults);
}

bool FileBrowserView::showStatusBar() const
{
    return !m_notice.isEmpty() || App::Settings::showStatusBar.read(*m_services.defaults);
}

void FileBrowserView::showNotice(const QString &text)
{
    if (std::exchange(m_notice, text) != text)
        Q_EMIT noticeChanged();
}

std::optional<QString> FileBrowserView::followTerminalFolder() const
{
    return followTerminalFolder(App::Settings::terminalEnabled.read(*m_services.defaults));
}

// The bars follow their settings at once, in every browser; the follow button also
// follows the tabs (the terminal folder of the active tab).
void FileBrowserView::observeBarSettings()
{
    Core::UserDefaults &defaults = *m_services.defaults;
    for (const auto *setting : {&App::Settings::showPathBar, &App::Settings::showStatusBar})
        defaults.observe(setting->name(), this, [this] { Q_EMIT barsChanged(); });
    defaults.observe(App::Settings::terminalEnabled.name(), this,
                     [this] { Q_EMIT followTerminalChanged(); });
    if (m_context.tabs)
        connect(m_context.tabs, &App::BrowserTabsModel::tabsChanged, this,
                &FileBrowserView::followTerminalChanged);
}

void FileBrowserView::applicationBecameActive()
{
    if (std::exchange(m_readSinceLeft, true))
        return;
    reload(true);
    startWatching();
    m_git->refresh(currentFolder(), true);
}

void FileBrowserView::applicationBecameInactive()
{
    m_readSinceLeft = false;
}

QString FileBrowserView::statusBarText() const
{
    if (!m_notice.isEmpty())
        return m_notice;
    QString text = Core::localizedText(QStringLiteral("{0} 項目"), QStringLiteral("{0} items"),
                                       displayedItems().size());
    if (!m_selection->isEmpty())
        text += Core::localizedText(QStringLiteral("（{0} 項目を選択）"),
                                    QStringLiteral(" ({0} selected)"), m_selection->ids().size());
    if (m_freeSpace)
        text += Core::localizedText(QStringLiteral("、空き {0}"), QStringLiteral(", {0} available"),
                                    Core::formatByteCount(*m_freeSpace));
    return text;
}

void FileBrowserView::switchBranch(const QString &branch)
{
    m_git->switchBranch(branch);
}

std::optional<GitBranchControl> FileBrowserView::gitBranchControl() const
{
    const auto branch = m_git->currentBranch();
    if (!branch)
        return std::nullopt;
    const auto atLeastOne = [](std::optional<qint64> count) {
        return count && *count >= 1 ? count : std::nullopt;
    };
    return GitBranchControl{*branch, atLeastOne(m_git->status()->ahead),
                            atLeastOne(m_git->status()->behind)};
}

} // namespace Browser
