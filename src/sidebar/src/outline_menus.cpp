/*
 * Builds the sidebar outline's context menus as trees of MenuEntry values, and later turns a
 * chosen entry back into an action. Each entry carries an OutlineCommand and, for rows, the id of
 * the category or folder the menu was built for. Tint and symbol entries also carry the chosen
 * value. performOutlineCommand first handles commands that need only the id or the store, then
 * looks the folder up again and hands the rest to performOnDirectory. Actions that need a dialog
 * or the platform go through the optional callbacks of OutlineCommandHost, and a command whose
 * callback is unset does nothing.
 */
#include "sidebar/outline_menus.h"

#include "app/browser_tabs_model.h"
#include "core/localized_text.h"
#include "sidebar/sidebar_look.h"

namespace Sidebar {

using Core::RegisteredDirectory;

namespace {

// Core::localizedText picks between the two texts; the Japanese literal is UTF-16 and the English
// one UTF-8.
QString text(const char16_t *ja, const char *en)
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en));
}

// The id stays empty for entries that act on no particular row, such as Add Category.
MenuEntry item(const QString &title, OutlineCommand command, std::optional<QUuid> id = {})
{
    MenuEntry entry;
    entry.title = title;
    entry.command = command;
    entry.id = id;
    return entry;
}

MenuEntry addCategoryItem()
{
    return item(text(u"カテゴリを追加…", "Add Category…"), OutlineCommand::AddCategory);
}

// Holds the four commands an appearance submenu sends, so one builder serves both categories and
// folders.
struct AppearanceCommands
{
    OutlineCommand tint;
    OutlineCommand symbol;
    OutlineCommand image;
    OutlineCommand reset;
};

// Builds the Icons submenu from three parts: one colour entry per tint in allTints order, one
// entry per catalog symbol, and an image chooser. A reset entry follows only when the owner is
// customized. Every leaf carries id, so the command reaches the row the menu was opened on.
MenuEntry appearanceMenu(const QUuid &id, bool customized, const AppearanceCommands &commands)
{
    QList<MenuEntry> colours;
    for (const Core::SidebarTint tint : allTints()) {
        MenuEntry entry = item(tintDisplayName(tint), commands.tint, id);
        entry.tint = tint;
        colours.append(entry);
    }
    QList<MenuEntry> symbols;
    for (const IconCatalogEntry &choice : sidebarIconCatalog()) {
        MenuEntry entry = item(choice.label(), commands.symbol, id);
        entry.symbol = choice.symbol;
        symbols.append(entry);
    }
    QList<MenuEntry> children{
        MenuEntry::submenu(text(u"色を変更", "Change Color"), colours),
        MenuEntry::submenu(text(u"アイコンを変更", "Change Icon"), symbols),
        item(text(u"オリジナル画像を選択…", "Choose Image…"), commands.image, id)};
    // When customized is false, the submenu ends at Choose Image….
    if (customized)
        children.append(item(text(u"アイコンを標準に戻す", "Reset Icon"), commands.reset, id));
    return MenuEntry::submenu(text(u"アイコン", "Icons"), children);
}

// Accepts any type whose tint, symbolName and customIconFile members test as set; categories and
// folders both qualify.
template <typename Owner> bool isCustomized(const Owner &owner)
{
    return owner.tint || owner.symbolName || owner.customIconFile;
}

// True when id is the folder itself or, through contains, a folder somewhere beneath it.
bool treeContains(const RegisteredDirectory &directory, const QUuid &id)
{
    return directory.id == id || directory.contains(id);
}

} // namespace

QList<MenuEntry> emptyAreaMenu()
{
    return {addCategoryItem()};
}

// A category id that is not in the store leaves customized false, so the menu is still built,
// without the reset entry.
QList<MenuEntry> categoryMenu(const DirectoryStore &store, const QUuid &categoryId)
{
    bool customized = false;
    for (const auto &category : store.categories()) {
        if (category.id == categoryId) {
            customized = isCustomized(category);
            break;
        }
    }
    const AppearanceCommands commands{
        OutlineCommand::SetCategoryTint, OutlineCommand::SetCategorySymbol,
        OutlineCommand::ChooseCategoryImage, OutlineCommand::ResetCategoryAppearance};
    return {
        addCategoryItem(),
        MenuEntry::separator(),
        item(text(u"ディレクトリを登録…", "Add Folder…"), OutlineCommand::AddDirectory, categoryId),
        item(text(u"名前を変更…", "Rename…"), OutlineCommand::RenameCategory, categoryId),
        appearanceMenu(categoryId, customized, commands),
        MenuEntry::separator(),
        item(text(u"カテゴリを削除", "Delete Category"), OutlineCommand::DeleteCategory,
             categoryId)};
}

// Returns an empty menu when the id is not a registered folder, for example after the folder was
// removed.
QList<MenuEntry> directoryMenu(const DirectoryStore &store, const QUuid &id,
                               bool siblingAppInstalled)
{
    const auto directory = store.directory(id);
    if (!directory)
        return {};
    const AppearanceCommands commands{OutlineCommand::SetTint, OutlineCommand::SetSymbol,
                                      OutlineCommand::ChooseImage, OutlineCommand::ResetAppearance};
    QList<MenuEntry> menu{
        item(text(u"新しいタブで開く", "Open in New Tab"), OutlineCommand::OpenInNewTab, id),
        MenuEntry::separator(),
        item(text(u"名前を変更…", "Rename…"), OutlineCommand::RenameDirectory, id),
        appearanceMenu(id, isCustomized(*directory), commands),
        item(text(u"サブフォルダをお気に入り登録…", "Add Subfolder…"), OutlineCommand::AddChild,
             id)};
    // Move Out of Parent is offered unless the folder is the top of its own tree; a null top also
    // offers it.
    const auto top = store.topLevelDirectory(id);
    if (!top || top->id != id)
        menu.append(
            item(text(u"入れ子から出す", "Move Out of Parent"), OutlineCommand::Unnest, id));
    menu.append(MenuEntry::separator());
    menu.append(item(text(u"ファイルマネージャで表示", "Reveal in File Manager"),
                     OutlineCommand::Reveal, id));
    if (siblingAppInstalled)
        menu.append(item(text(u"Ormistalで開く", "Open in Ormistal"),
                         OutlineCommand::OpenInSiblingApp, id));
    menu.append(item(text(u"パスをコピー", "Copy Path"), OutlineCommand::CopyPath, id));
    menu.append(MenuEntry::separator());
    menu.append(addCategoryItem());
    menu.append(MenuEntry::separator());
    menu.append(item(text(u"登録を解除", "Remove from Sidebar"), OutlineCommand::Remove, id));
    return menu;
}

// Scans every top-level tree of every category and returns the first category whose tree holds the
// folder at any depth, or nullopt.
std::optional<QUuid> categoryContaining(const DirectoryStore &store, const QUuid &directoryId)
{
    for (const auto &category : store.categories()) {
        for (const auto &top : category.directories) {
            if (treeContains(top, directoryId))
                return category.id;
        }
    }
    return std::nullopt;
}

namespace {

// Invokes an optional callback only when it is set, so any host member may be left empty.
template <typename F, typename... Args> void call(const F &f, const Args &...args)
{
    if (f)
        f(args...);
}

// Runs the commands that need the folder record itself, either its path or the whole directory.
void performOnDirectory(OutlineCommand command, const RegisteredDirectory &directory,
                        DirectoryStore &store, App::BrowserTabsModel &tabs,
                        const OutlineCommandHost &host)
{
    switch (command) {
    case OutlineCommand::OpenInNewTab:
        tabs.newTab(directory.id, directory.path);
        break;
    case OutlineCommand::RenameDirectory:
        call(host.renameDirectory, directory);
        break;
    case OutlineCommand::AddChild:
        call(host.addChild, directory);
        break;
    // Unnest moves the folder to the top level of the category it already belongs to; a folder
    // found in no category stays where it is.
    case OutlineCommand::Unnest:
        if (const auto category = categoryContaining(store, directory.id))
            store.moveDirectoryToCategory(directory.id, *category);
        break;
    case OutlineCommand::Reveal:
        call(host.reveal, directory.path);
        break;
    case OutlineCommand::OpenInSiblingApp:
        call(host.openInSiblingApp, directory.path);
        break;
    case OutlineCommand::CopyPath:
        call(host.copyText, directory.path);
        break;
    case OutlineCommand::Remove:
        call(host.remove, directory);
        break;
    default:
        break;
    }
}

} // namespace

void performOutlineCommand(const MenuEntry &entry, DirectoryStore &store,
                           App::BrowserTabsModel &tabs, const OutlineCommandHost &host)
{
    // Add Category is handled before the id check because its entry carries no id.
    if (entry.command == OutlineCommand::AddCategory) {
        call(host.addCategory);
        return;
    }
    // Every other command needs a row id; an entry without one does nothing.
    if (!entry.id)
        return;
    const QUuid id = *entry.id;
    switch (entry.command) {
    case OutlineCommand::AddDirectory:
        return call(host.addDirectory, id);
    case OutlineCommand::RenameCategory:
        return call(host.editCategoryName, id);
    case OutlineCommand::DeleteCategory:
        return call(host.deleteCategory, id);
    case OutlineCommand::SetCategoryTint:
        return store.setCategoryTint(id, entry.tint);
    case OutlineCommand::SetCategorySymbol:
        return store.setCategorySymbol(id, entry.symbol);
    case OutlineCommand::ResetCategoryAppearance:
        return store.resetCategoryAppearance(id);
    case OutlineCommand::SetTint:
        return store.setTint(id, entry.tint);
    case OutlineCommand::SetSymbol:
        return store.setSymbol(id, entry.symbol);
    case OutlineCommand::ResetAppearance:
        return store.resetAppearance(id);
    case OutlineCommand::ChooseCategoryImage:
    case OutlineCommand::ChooseImage: {
        // An unset chooseImage callback, or a cancelled choice, ends here without touching the
        // store.
        const auto image = host.chooseImage ? host.chooseImage() : std::nullopt;
        if (!image)
            return;
        // A file that is no image, or a failed write, changes nothing and shows nothing.
        if (entry.command == OutlineCommand::ChooseImage)
            (void)store.setCustomIcon(*image, id);
        else
            (void)store.setCategoryCustomIcon(id, *image);
        return;
    }
    default:
        break;
    }
    // The remaining commands act on a folder; if it was removed after the menu was built, nothing
    // happens.
    if (const auto directory = store.directory(id))
        performOnDirectory(entry.command, *directory, store, tabs, host);
}

} // namespace Sidebar
