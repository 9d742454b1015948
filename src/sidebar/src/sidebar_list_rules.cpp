/*
 * Gathers the sidebar's list rules: which column parts show, the Add menu, confirmation texts, and
 * the store and tab updates for registering, nesting and removing folders. Each change that
 * removes roots from the store is followed by rootsChanged on the tabs. Registering also gives the
 * active tab a root when it has none.
 */
#include "sidebar/sidebar_list_rules.h"

#include "app/browser_tabs_model.h"
#include "app/main_window_state.h"
#include "core/localized_text.h"

#include <QFileInfo>

#include <algorithm>

namespace Sidebar {

namespace {

QString text(const char16_t *ja, const char *en)
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en));
}

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

// Binding the active tab to the first registered folder when it has none is the window
// state's own rule; the sidebar asks it rather than writing it again.
void ensureActiveTabRoot(const DirectoryStore &store, App::BrowserTabsModel &tabs)
{
    App::MainWindowState(tabs, store).selectFirstRegisteredFolderIfNeeded();
}

// When recent files are shown expanded, they take over the column and the first two parts are
// hidden.
ColumnParts columnParts(bool showRecentFiles, bool recentFilesExpanded, bool showRecentDirectories)
{
    const bool expanded = showRecentFiles && recentFilesExpanded;
    return {!expanded, !expanded && showRecentDirectories, showRecentFiles};
}

// Add Category comes first, then a divider, then one Add Folder entry per category in store order.
// The item that restores the removal question appears only while that question is suppressed.
QList<AddMenuItem> addMenuItems(const DirectoryStore &store, bool suppressRemovalConfirmation)
{
    QList<AddMenuItem> items{
        {AddMenuItem::Kind::AddCategory, text(u"カテゴリを追加…", "Add Category…"), {}},
        {AddMenuItem::Kind::Divider, {}, {}}};
    for (const auto &category : store.categories())
        items.append({AddMenuItem::Kind::AddFolderTo,
                      Core::localizedText(QStringLiteral("「{0}」にディレクトリを登録…"),
                                          QStringLiteral("Add Folder to “{0}”…"), category.name),
                      category.id});
    if (suppressRemovalConfirmation) {
        items.append({AddMenuItem::Kind::Divider, {}, {}});
        items.append({AddMenuItem::Kind::AskAgainBeforeRemoving,
                      text(u"登録解除の確認を再表示する", "Ask again before removing a folder"),
                      {}});
    }
    return items;
}

// Also true when there are no categories, since all_of over an empty range is true.
bool showsEmptyNote(const DirectoryStore &store)
{
    const auto &categories = store.categories();
    return std::all_of(categories.cbegin(), categories.cend(),
                       [](const SidebarCategory &c) { return c.directories.isEmpty(); });
}

// Folders are added inside the callback given to findFolders, and the active tab's root is checked
// afterwards. The callback captures store and tabs by reference, so both must outlive it.
void registerFolders(DirectoryStore &store, App::BrowserTabsModel &tabs, const QStringList &folders,
                     std::optional<QUuid> category)
{
    store.findFolders(&tabs, folders, [&store, &tabs, category](const QStringList &found) {
        for (const QString &folder : found)
            store.addFoundFolder(folder, category);
        ensureActiveTabRoot(store, tabs);
    });
}

// Each found folder becomes a child of parent through updateDirectory; unlike registerFolders, the
// active tab's root is left alone.
void nestFolders(DirectoryStore &store, const QUuid &parent, const QStringList &folders)
{
    store.findFolders(&store, folders, [&store, parent](const QStringList &found) {
        for (const QString &folder : found)
            store.updateDirectory(parent,
                                  [&](Core::RegisteredDirectory &d) { d.addChild(folder); });
    });
}

// The tabs are told after the deletion, so they see the store without the folder.
void removeFromSidebar(DirectoryStore &store, App::BrowserTabsModel &tabs, const QUuid &id)
{
    store.deleteDirectory(id);
    tabs.rootsChanged(store);
}

void deleteCategory(DirectoryStore &store, App::BrowserTabsModel &tabs, const QUuid &id)
{
    store.deleteCategory(id);
    tabs.rootsChanged(store);
}

// Only a confirmed removal with the box ticked stores the suppression; ticking the box and then
// cancelling does not.
bool storesSuppression(const RemovalAnswer &answer)
{
    return answer.remove && answer.dontAskAgain;
}

QString removalQuestion()
{
    return text(u"登録を解除しますか？", "Remove from the sidebar?");
}

QString removalDetails(const Core::RegisteredDirectory &directory)
{
    return Core::localizedText(QStringLiteral("「{0}」をサイドバーから外します。\n"
                                              "フォルダの実体は削除されません。\n{1}"),
                               QStringLiteral("Removes “{0}” from the sidebar.\n"
                                              "The folder itself is not deleted.\n{1}"),
                               directory.name(), directory.path);
}

QString deleteCategoryQuestion()
{
    return text(u"カテゴリを削除しますか？", "Delete this category?");
}

// localizedCount picks the singular or plural English text by count; {0} is the count and {1} the
// category name.
QString deleteCategoryDetails(const SidebarCategory &category)
{
    return Core::localizedCount(
        QStringLiteral("「{1}」と、その中の登録（{0} 件）をサイドバーから外します。\n"
                       "フォルダの実体は削除されません。"),
        QStringLiteral("Removes “{1}” and the {0} folder in it from the sidebar.\n"
                       "The folder itself is not deleted."),
        QStringLiteral("Removes “{1}” and the {0} folders in it from the sidebar.\n"
                       "The folders themselves are not deleted."),
        category.directories.size(), category.name);
}

// Shows only the last path component; for example, "/home/a/Projects" gives "Projects".
QString displayNameDetails(const Core::RegisteredDirectory &directory)
{
    return Core::localizedText(
        QStringLiteral("サイドバーでの表示名だけを変えます。フォルダの実体（{0}）は変わりません。\n"
                       "空にすると「元に戻す」と同じくフォルダ名に戻ります。"),
        QStringLiteral("Changes only the name shown in the sidebar. The folder itself ({0}) "
                       "is unchanged.\nLeave it empty to go back to the folder's own name."),
        lastComponent(directory.path));
}

QString nestFoldersMessage(const Core::RegisteredDirectory &parent)
{
    return Core::localizedText(
        QStringLiteral("「{0}」の下にお気に入り登録するフォルダを選択してください"
                       "（実際の階層と無関係でも可）"),
        QStringLiteral("Choose a folder to nest under “{0}” (it does not have to be a real "
                       "subfolder)"),
        parent.name());
}

} // namespace Sidebar
