// The sections below the outline: how each one is filled from its store.
#include "sidebar/ui/sidebar_view.h"

#include "app/app_settings.h"
#include "app/browser_tabs_model.h"
#include "core/file_metadata.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/number_text.h"
#include "core/opening.h"
#include "core/path_list_store.h"
#include "core/path_presence.h"
#include "core/smart_folders_store.h"
#include "core/user_defaults.h"
#include "sidebar/obsidian_vaults.h"
#include "sidebar/section_lists.h"
#include "sidebar/sidebar_settings.h"
#include "ui/list_section.h"

#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

namespace Sidebar::Ui {

namespace {

// Picks the Japanese or the English string through Core::localizedText.
QString text(const char16_t *ja, const char *en)
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en));
}

// Used as the tooltip of any foldable header that is currently open.
QString collapseHelp()
{
    return text(u"クリックで折りたたむ", "Click to collapse");
}

// A foldable header bound to a stored setting.
void makeFoldable(ListSection &section, Core::UserDefaults &defaults,
                  const Core::Setting<bool> &setting, const QString &title,
                  const QString &collapsedHelp)
{
    // The stored flag is read once, and the chevron, tooltip and row visibility all follow it.
    const bool collapsed = setting.read(defaults);
    section.header().setTitle(title);
    section.header().setChevron(collapsed);
    section.header().setClickable(true, collapsed ? collapsedHelp : collapseHelp());
    // Removes every earlier connection from the header's signals, so repeated refreshes do not
    // stack several toggles on one click.
    section.header().disconnect();
    QObject::connect(&section.header(), &SectionHeader::clicked, &section,
                     [&defaults, &setting] { setting.write(defaults, !setting.read(defaults)); });
    section.setRowsShown(!collapsed);
}

} // namespace

// Rows hide a path once the disk has said it is gone, not before.
PathTest SidebarView::mayExist() const
{
    // Captures the PathPresence pointer rather than the view.
    return [paths = m_paths](const QString &path) { return paths->mayExist(path); };
}

PathTest SidebarView::mayBeFolder() const
{
    return [paths = m_paths](const QString &path) { return paths->mayBeFolder(path); };
}

void SidebarView::refreshPinned()
{
    // A missing store gives an empty list, and shownPaths drops paths that mayExist rejects.
    const QStringList shown =
        m_env.pinned ? shownPaths(m_env.pinned->paths(), mayExist()) : QStringList();
    // The Pinned section is hidden completely when it has no rows.
    m_pinned->setVisible(!shown.isEmpty());
    m_pinned->header().setTitle(text(u"ピン留め", "Pinned"));
    QList<SectionRow *> rows;
    for (const QString &path : shown) {
        // The icon follows mayBeFolder, so it reflects what is known so far about the path.
        auto *row = new SectionRow(fileRowIcon(m_env.fileIcons, path, m_paths->mayBeFolder(path)),
                                   Core::displayName(path), path);
        connect(row, &SectionRow::clicked, this, [this, path] { openSidebarPath(path); });
        row->setMenu([this, path](QMenu &menu) {
            addPathMenuItems(
                menu, path, [this, path] { m_env.reveal(path); }, path);
            menu.addSeparator();
            menu.addAction(text(u"ピン留めを外す", "Remove from Pinned"), this, [this, path] {
                m_env.pinned->remove(path);
                m_env.pinned->save();
            });
        });
        rows.append(row);
    }
    m_pinned->setRows(rows);
}

void SidebarView::refreshShelf()
{
    const QStringList shown =
        m_env.shelf ? shownPaths(m_env.shelf->paths(), mayExist()) : QStringList();
    SectionHeader &header = m_shelf->header();
    // The badge counts the rows shown, not the stored entries; there is no badge when nothing is
    // shown.
    header.setTitle(text(u"シェルフ", "Shelf"),
                    shown.isEmpty() ? QString() : Core::numberText(shown.size()));
    // The old button is deleted first, so the header never holds two of them.
    if (auto *old = header.findChild<QToolButton *>(QStringLiteral("emptyShelfButton")))
        delete old;
    if (!shown.isEmpty()) {
        auto *empty = new QToolButton;
        empty->setObjectName(QStringLiteral("emptyShelfButton"));
        empty->setAutoRaise(true);
        empty->setIcon(symbolRowIcon(QStringLiteral("xmark.circle"),
                                     palette().color(QPalette::PlaceholderText)));
        empty->setIconSize(QSize(10, 10));
        empty->setToolTip(text(u"シェルフを空にする", "Empty Shelf"));
        // Empties the stored list, the hidden missing entries too.
        connect(empty, &QToolButton::clicked, this, [this] {
            m_env.shelf->setPaths({});
            m_env.shelf->save();
        });
        header.setTrailing(empty);
    }
    QList<SectionRow *> rows;
    for (const QString &path : shown) {
        auto *row = new SectionRow(fileRowIcon(m_env.fileIcons, path, m_paths->mayBeFolder(path)),
                                   Core::displayName(path), path);
        // Shelf rows can be dragged out as their files.
        row->setDragPath(path);
        connect(row, &SectionRow::clicked, this, [this, path] { openSidebarPath(path); });
        row->setMenu([this, path](QMenu &menu) {
            addPathMenuItems(
                menu, path, [this, path] { m_env.reveal(path); }, path);
            menu.addSeparator();
            menu.addAction(text(u"シェルフから外す", "Remove from Shelf"), this, [this, path] {
                m_env.shelf->remove(path);
                m_env.shelf->save();
            });
        });
        rows.append(row);
    }
    // Unlike Pinned, the shelf is never hidden here; when empty, it shows the note inviting drags.
    m_shelf->setRows(rows, text(u"ここにドラッグして一時保管", "Drag here to hold temporarily"));
}

void SidebarView::refreshSmartFolders()
{
    const QList<Core::SmartFolder> folders =
        m_env.smartFolders ? m_env.smartFolders->folders() : QList<Core::SmartFolder>();
    m_smartFolders->setVisible(!folders.isEmpty());
    m_smartFolders->header().setTitle(text(u"スマートフォルダ", "Smart Folders"));
    QList<SectionRow *> rows;
    const QColor ink = palette().color(QPalette::PlaceholderText);
    for (const Core::SmartFolder &folder : folders) {
        // {0} is the query and {1} is the display name of the search scope.
        const QString help = Core::localizedText(QStringLiteral("「{0}」を {1} 以下で検索"),
                                                 QStringLiteral("Search for “{0}” in {1}"),
                                                 folder.query, Core::displayName(folder.scopePath));
        auto *row = new SectionRow(symbolRowIcon(QStringLiteral("magnifyingglass.circle"), ink),
                                   folder.name, help);
        connect(row, &SectionRow::clicked, this, [this, folder] {
            // The click posts the whole folder to the window as a smart-search notification.
            m_env.center->postIn(window(), Core::Names::tessalineRunSmartSearch,
                                 QVariant::fromValue(folder));
        });
        // The menu captures only the folder's id.
        row->setMenu([this, id = folder.id](QMenu &menu) {
            menu.addAction(text(u"削除", "Delete"), this, [this, id] {
                m_env.smartFolders->remove(id);
                m_env.smartFolders->save();
            });
        });
        rows.append(row);
    }
    m_smartFolders->setRows(rows);
}

void SidebarView::refreshVaults()
{
    // The section needs a vaults store, Obsidian installed, and at least one vault.
    const bool shown =
        m_env.vaults && m_env.vaults->isObsidianInstalled() && !m_env.vaults->vaults().isEmpty();
    m_vaults->setVisible(shown);
    // Returning early leaves the old rows in the hidden section.
    if (!shown)
        return;
    makeFoldable(*m_vaults, *m_env.defaults, Settings::obsidianSectionCollapsed,
                 QStringLiteral("Obsidian"),
                 text(u"クリックで Obsidian Vault 一覧を開く", "Click to show Obsidian vaults"));
    // Made at the first vault row and kept: the application is not looked up again.
    if (!m_obsidianIcon)
        m_obsidianIcon = m_env.obsidianAppIcon ? m_env.obsidianAppIcon() : QIcon();
    // A null application icon falls back to a tinted book symbol.
    const QIcon icon = m_obsidianIcon->isNull()
                           ? symbolRowIcon(QStringLiteral("book.closed"),
                                           palette().color(QPalette::PlaceholderText))
                           : *m_obsidianIcon;
    QList<SectionRow *> rows;
    for (const ObsidianVault &vault : m_env.vaults->vaults()) {
        const QString path = vault.path;
        // The row title is the last component of the vault path; the full path becomes the
        // tooltip.
        auto *row = new SectionRow(icon, QFileInfo(path).fileName(), path);
        connect(row, &SectionRow::clicked, this, [this, path] { m_env.openDirectory(path); });
        row->setMenu([this, path](QMenu &menu) {
            menu.addAction(text(u"Obsidianで開く", "Open in Obsidian"), this, [this, path] {
                if (m_env.openInObsidian)
                    m_env.openInObsidian(path);
            });
            menu.addSeparator();
            addPathMenuItems(
                menu, path, [this, path] { m_env.reveal(path); }, path);
        });
        rows.append(row);
    }
    m_vaults->setRows(rows);
}

void SidebarView::refreshCloud()
{
    m_cloud->setVisible(!m_cloudLocations.isEmpty());
    if (m_cloudLocations.isEmpty())
        return;
    makeFoldable(*m_cloud, *m_env.defaults, Settings::cloudSectionCollapsed,
                 text(u"クラウド", "Cloud"),
                 text(u"クリックでクラウドの一覧を開く", "Click to show cloud locations"));
    QList<SectionRow *> rows;
    const QColor ink = palette().color(QPalette::PlaceholderText);
    for (const CloudLocation &location : std::as_const(m_cloudLocations)) {
        const QString path = location.path;
        // Each location supplies its own symbol and display name.
        auto *row = new SectionRow(symbolRowIcon(location.symbol, ink), location.displayName, path);
        connect(row, &SectionRow::clicked, this, [this, path] { m_env.openDirectory(path); });
        row->setMenu([this, path](QMenu &menu) {
            // No copyText is given, so Copy Path copies the path.
            addPathMenuItems(menu, path, [this, path] { m_env.reveal(path); });
        });
        rows.append(row);
    }
    m_cloud->setRows(rows);
}

void SidebarView::refreshRecentFolders()
{
    // Recent Folders is always built; whether it shows at all is decided by refreshParts.
    makeFoldable(*m_recentFolders, *m_env.defaults, Settings::recentDirectoriesCollapsed,
                 text(u"最近開いたディレクトリ", "Recent Folders"),
                 text(u"クリックで最近開いたディレクトリを開く", "Click to show recent folders"));
    m_recentFolders->header().setMenu([this](QMenu &menu) {
        menu.addAction(text(u"履歴を消去", "Clear History"), this, [this] {
            m_env.recentDirectories->setPaths({});
            m_env.recentDirectories->save();
        });
    });
    // false selects the limit for the unexpanded case.
    const int limit = recentRowLimit(App::Settings::recentFilesLimit.read(*m_env.defaults), false);
    const QStringList shown =
        m_env.recentDirectories ? shownPaths(m_env.recentDirectories->paths(), mayBeFolder(), limit)
                                : QStringList();
    QList<SectionRow *> rows;
    for (const QString &path : shown) {
        auto *row =
            new SectionRow(fileRowIcon(m_env.fileIcons, path, true), Core::displayName(path), path);
        // A click opens the folder in a tab.
        connect(row, &SectionRow::clicked, this, [this, path] { m_env.tabs->openTab(path); });
        row->setMenu([this, path](QMenu &menu) {
            addPathMenuItems(
                menu, path, [this, path] { m_env.reveal(path); }, path);
            menu.addSeparator();
            menu.addAction(text(u"履歴から削除", "Remove from History"), this, [this, path] {
                m_env.recentDirectories->remove(path);
                m_env.recentDirectories->save();
            });
        });
        rows.append(row);
    }
    m_recentFolders->setRows(rows, text(u"まだありません", "Nothing yet"),
                             recentListMaxHeight(int(rows.size()), false));
    // The shown folders become part of the watched set right away.
    m_shownRecentFolders = shown;
    watchShownFolders();
}

void SidebarView::refreshRecentFiles()
{
    const bool expanded = m_recentFilesExpanded;
    // Pairs the in-memory expansion with the stored folded flag.
    const RecentFilesHeaderState state{expanded,
                                       Settings::recentFilesCollapsed.read(*m_env.defaults)};
    SectionHeader &header = m_recentFiles->header();
    // An expanded list hides its divider and fills the height it is given.
    m_recentFiles->setDividerShown(!expanded);
    m_recentFiles->setFillsHeight(expanded);
    header.setTitle(text(u"最近開いたファイル", "Recent Files"));
    header.setChevron(recentFilesChevronCollapsed(state));
    header.setClickable(true, state.collapsed ? text(u"クリックで最近開いたファイルを開く",
                                                     "Click to show recent files")
                                              : collapseHelp());
    // Clears earlier connections before reconnecting, as in makeFoldable.
    header.disconnect();
    connect(&header, &SectionHeader::clicked, this, [this] {
        // clickedRecentFilesHeader computes the next state. Expansion lives only in this view, so
        // the parts and the list are refreshed here directly.
        const auto next = clickedRecentFilesHeader(
            {m_recentFilesExpanded, Settings::recentFilesCollapsed.read(*m_env.defaults)});
        m_recentFilesExpanded = next.expanded;
        Settings::recentFilesCollapsed.write(*m_env.defaults, next.collapsed);
        refreshParts();
        refreshRecentFiles();
    });
    header.setMenu([this](QMenu &menu) {
        menu.addAction(text(u"履歴を消去", "Clear History"), this, [this] {
            m_env.recentFiles->setPaths({});
            m_env.recentFiles->save();
        });
    });
    m_recentFiles->setRowsShown(!state.collapsed);
    const int limit =
        recentRowLimit(App::Settings::recentFilesLimit.read(*m_env.defaults), expanded);
    const QStringList shown = m_env.recentFiles
                                  ? shownPaths(m_env.recentFiles->paths(), mayExist(), limit)
                                  : QStringList();
    QList<SectionRow *> rows;
    for (const QString &path : shown) {
        auto *row = new SectionRow(fileRowIcon(m_env.fileIcons, path, false),
                                   Core::displayName(path), path);
        connect(row, &SectionRow::clicked, this, [this, path] {
            // The file is recorded in Recent Files before it is opened.
            m_env.recentFiles->add(path);
            if (m_env.openFile)
                m_env.openFile(path);
        });
        row->setMenu([this, path](QMenu &menu) {
            addPathMenuItems(
                menu, path, [this, path] { m_env.reveal(path); }, path);
            menu.addSeparator();
            menu.addAction(text(u"履歴から削除", "Remove from History"), this, [this, path] {
                m_env.recentFiles->remove(path);
                m_env.recentFiles->save();
            });
        });
        rows.append(row);
    }
    // The maximum height is derived from the row count and whether the list is expanded.
    m_recentFiles->setRows(rows, text(u"まだありません", "Nothing yet"),
                           recentListMaxHeight(int(rows.size()), expanded));
}

} // namespace Sidebar::Ui
