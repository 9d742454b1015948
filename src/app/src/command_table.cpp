/*
 * Declares the application's menus as data. Each menu is a list of entries: commands, separators
 * or submenus. Each command carries a title pair, shortcuts and its effect: post a notification,
 * run a direct action, toggle or choose a setting, or go to a place. menuBarLayout builds the
 * menus and allCommands flattens them. commandTitle, commandChecked, applySettingCommand and
 * postCommand read or act on single commands against the user defaults, the theme and the
 * notification center. The Go menu's folders come from the standard locations, or from what
 * setUserFolders stored once it has been called.
 */
#include "app/command_table.h"

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/key_routing.h"
#include "core/app_theme.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/theme_preset.h"
#include "core/user_defaults.h"
#include "core/view_mode.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace App {
namespace {

using Core::TextPair;
namespace Names = Core::Names;

// Shortcuts follow one rule: Command becomes Ctrl and Option becomes Alt. Where a
// command is also wanted while the terminal has the focus, its Ctrl+Shift form is an
// alternate, as Linux terminals do it.
constexpr auto Ctrl = Qt::CTRL;
constexpr auto Shift = Qt::SHIFT;
constexpr auto Alt = Qt::ALT;

// Makes one single-key sequence per combination, in the order given.
QList<QKeySequence> keys(std::initializer_list<QKeyCombination> combinations)
{
    QList<QKeySequence> list;
    for (QKeyCombination combination : combinations)
        list.append(QKeySequence(combination));
    return list;
}

MenuEntry entry(Command command)
{
    MenuEntry e;
    e.type = MenuEntry::Type::Command;
    e.command = std::move(command);
    return e;
}

// A default-constructed entry, placed between groups of commands.
MenuEntry separator()
{
    return MenuEntry{};
}

// The fields every kind of command has; the callers below add what their kind needs.
Command makeCommand(const char *id, TextPair title, QList<QKeySequence> shortcuts, CommandKind kind)
{
    Command c;
    c.id = QString::fromLatin1(id);
    c.title = title;
    c.shortcuts = std::move(shortcuts);
    c.kind = kind;
    return c;
}

// A command whose only effect is posting notification. Its scope stays at Command's default unless
// forBrowser or forFocusedPane sets it.
MenuEntry post(const char *id, TextPair title, QList<QKeySequence> shortcuts,
               const QString &notification)
{
    Command c = makeCommand(id, title, std::move(shortcuts), CommandKind::Post);
    c.notification = notification;
    return entry(std::move(c));
}

// A command that acts on the browser's items or folder: its keys belong to the file
// list, and it does nothing while the terminal or a text field has the focus.
MenuEntry forBrowser(MenuEntry e)
{
    e.command.scope = CommandScope::Browser;
    return e;
}

// A clipboard command: it acts on whatever has the focus.
MenuEntry forFocusedPane(MenuEntry e)
{
    e.command.scope = CommandScope::FocusedPane;
    return e;
}

MenuEntry direct(const char *id, TextPair title, QList<QKeySequence> shortcuts, DirectAction action)
{
    Command c = makeCommand(id, title, std::move(shortcuts), CommandKind::Direct);
    c.action = action;
    return entry(std::move(c));
}

// The setting's name and default are copied into the command, so commandTitle and
// applySettingCommand can read the current value without the Setting. onTitle shows while the
// setting is true; offTitle shows while it is false.
MenuEntry toggle(const char *id, TextPair onTitle, TextPair offTitle, QList<QKeySequence> shortcuts,
                 const Core::Setting<bool> &setting)
{
    Command c = makeCommand(id, onTitle, std::move(shortcuts), CommandKind::ToggleSetting);
    c.offTitle = offTitle;
    c.settingKey = setting.name();
    c.settingDefault = setting.defaultValue;
    return entry(std::move(c));
}

MenuEntry submenu(TextPair title, QList<MenuEntry> children)
{
    MenuEntry e;
    e.type = MenuEntry::Type::Submenu;
    e.submenuTitle = title;
    e.children = std::move(children);
    return e;
}

MenuDefinition applicationMenu()
{
    // This menu has no title of its own; menuTitle uses the application's display name for it. For
    // every Direct command here, titleArgument fills {0} with that same name.
    return {MenuId::Application,
            {nullptr, nullptr},
            {
                direct("app.settings", {u"設定…", u"Settings…"}, keys({Ctrl | Qt::Key_Comma}),
                       DirectAction::Settings),
                separator(),
                direct("app.restart", {u"{0} を再起動", u"Restart {0}"},
                       keys({Ctrl | Shift | Qt::Key_R}), DirectAction::Restart),
                separator(),
                direct("app.quit", {u"{0} を終了", u"Quit {0}"}, keys({Ctrl | Qt::Key_Q}),
                       DirectAction::Quit),
            }};
}

MenuDefinition fileMenu()
{
    return {
        MenuId::File,
        {u"ファイル", u"File"},
        {
            direct("window.new", {u"新規ウインドウ", u"New Window"}, keys({Ctrl | Qt::Key_N}),
                   DirectAction::NewWindow),
            separator(),
            forBrowser(post("file.open", {u"開く", u"Open"}, keys({Ctrl | Qt::Key_O}),
                            Names::tessalineOpen)),
            separator(),
            forBrowser(post("file.newFolder", {u"新規フォルダ", u"New Folder"},
                            keys({Ctrl | Shift | Qt::Key_N}), Names::tessalineNewFolder)),
            forBrowser(post("file.duplicate", {u"複製", u"Duplicate"}, keys({Ctrl | Qt::Key_D}),
                            Names::tessalineDuplicate)),
            forBrowser(post("file.trash", {u"ゴミ箱に入れる", u"Move to Trash"},
                            keys({Qt::Key_Delete}), Names::tessalineTrash)),
            forBrowser(post("file.deleteImmediately", {u"すぐに削除…", u"Delete Immediately…"},
                            keys({Shift | Qt::Key_Delete}), Names::tessalineDeletePermanently)),
            separator(),
            post("tab.new", {u"新規タブ", u"command|New Tab"},
                 keys({Ctrl | Qt::Key_T, Ctrl | Shift | Qt::Key_T}), Names::tessalineNewTab),
            post("tab.close", {u"タブを閉じる", u"Close Tab"},
                 keys({Ctrl | Qt::Key_W, Ctrl | Shift | Qt::Key_W}), Names::tessalineCloseTab),
            separator(),
            forBrowser(post("file.rename", {u"名前を変更…", u"Rename…"}, keys({Qt::Key_F2}),
                            Names::tessalineRename)),
            separator(),
            forBrowser(post("file.getInfo", {u"情報を見る", u"Get Info"},
                            keys({Ctrl | Qt::Key_I, Ctrl | Shift | Qt::Key_I}),
                            Names::tessalineShowInfo)),
            forBrowser(post("file.quickLook", {u"クイックルック", u"Quick Look"},
                            keys({Ctrl | Qt::Key_Y, Ctrl | Shift | Qt::Key_Y}),
                            Names::tessalineQuickLook)),
            forBrowser(post("file.copyPath", {u"パスをコピー", u"Copy Path"},
                            keys({Ctrl | Alt | Qt::Key_C}), Names::tessalineCopyPath)),
            forBrowser(post("file.insertPath",
                            {u"パスをターミナルへ挿入", u"Insert Path into Terminal"},
                            keys({Ctrl | Qt::Key_Return, Ctrl | Shift | Qt::Key_Return}),
                            Names::tessalineInsertPathToTerminal)),
            post("file.findDuplicates", {u"重複ファイルを探す", u"Find Duplicates"}, {},
                 Names::tessalineFindDuplicates),
            post("file.analyzeStorage", {u"容量を分析", u"Analyze Storage"}, {},
                 Names::tessalineAnalyzeStorage),
            post("palette.show", {u"コマンド…", u"Commands…"}, keys({Ctrl | Shift | Qt::Key_P}),
                 Names::tessalineCommandPalette),
            post("search.focus", {u"検索", u"Search"},
                 keys({Ctrl | Qt::Key_F, Ctrl | Shift | Qt::Key_F}), Names::tessalineFocusSearch),
            post("search.save", {u"検索を保存…", u"Save Search…"}, keys({Ctrl | Shift | Qt::Key_S}),
                 Names::tessalineSaveSearch),
            separator(),
            direct("window.close", {u"ウインドウを閉じる", u"Close Window"},
                   keys({Ctrl | Shift | Qt::Key_Q}), DirectAction::CloseWindow),
        }};
}

MenuDefinition editMenu()
{
    return {MenuId::Edit,
            {u"編集", u"Edit"},
            {
                post("edit.undo", {u"取り消す", u"Undo"}, keys({Ctrl | Qt::Key_Z}),
                     Names::tessalineUndo),
                post("edit.redo", {u"やり直す", u"Redo"}, keys({Ctrl | Shift | Qt::Key_Z}),
                     Names::tessalineRedo),
                separator(),
                forFocusedPane(post("edit.copy", {u"コピー", u"Copy"},
                                    keys({Ctrl | Qt::Key_C, Ctrl | Shift | Qt::Key_C}),
                                    Names::tessalineCopy)),
                forFocusedPane(post("edit.paste", {u"ペースト", u"Paste"},
                                    keys({Ctrl | Qt::Key_V, Ctrl | Shift | Qt::Key_V}),
                                    Names::tessalinePaste)),
                forFocusedPane(post("edit.selectAll", {u"すべてを選択", u"Select All"},
                                    keys({Ctrl | Qt::Key_A, Ctrl | Shift | Qt::Key_A}),
                                    Names::tessalineSelectAll)),
            }};
}

// The id and the value both carry the mode's raw value, and the title's {0} becomes the mode's
// title. Shortcuts count up from Ctrl+1 in the order of Core::allViewModes: the first mode gets
// Ctrl+1 and the second Ctrl+2.
QList<MenuEntry> viewModeEntries()
{
    QList<MenuEntry> entries;
    int digit = 0;
    for (Core::ViewMode mode : Core::allViewModes) {
        Command c;
        c.id = QStringLiteral("view.mode.") + Core::rawValue(mode);
        c.title = {u"{0}として表示", u"as {0}"};
        c.shortcuts = keys({Ctrl | Qt::Key(Qt::Key_1 + digit++)});
        c.kind = CommandKind::ChooseViewMode;
        c.settingKey = Settings::viewMode.name();
        c.value = Core::rawValue(mode);
        entries.append(entry(std::move(c)));
    }
    return entries;
}

// There is one choice for each value in recentFilesLimitChoices, with no shortcuts. The title
// shown comes from recentLimitText, built from the count, not from title.
QList<MenuEntry> recentLimitEntries()
{
    QList<MenuEntry> entries;
    for (int limit : Settings::recentFilesLimitChoices) {
        Command c;
        c.id = QStringLiteral("view.recentLimit.") + QString::number(limit);
        c.title = {u"{0}件", u"recent-limit|{0} items"};
        c.kind = CommandKind::ChooseRecentLimit;
        c.settingKey = Settings::recentFilesLimit.name();
        c.value = limit;
        entries.append(entry(std::move(c)));
    }
    return entries;
}

// The system choice comes first, then a separator, then one entry per preset. A preset entry shows
// the preset's name as a fixed title, which commandTitle returns unchanged.
QList<MenuEntry> themeEntries()
{
    Command system;
    system.id = QStringLiteral("view.theme.system");
    system.title = {u"システム（標準）", u"System (Default)"};
    system.kind = CommandKind::ChooseTheme;
    system.value = Core::AppTheme::systemID;
    QList<MenuEntry> entries{entry(system), separator()};
    for (const Core::ThemePreset &preset : Core::ThemePreset::all()) {
        Command c;
        c.id = QStringLiteral("view.theme.") + preset.id;
        c.fixedTitle = preset.name;
        c.kind = CommandKind::ChooseTheme;
        c.value = preset.id;
        entries.append(entry(std::move(c)));
    }
    return entries;
}

MenuDefinition viewMenu()
{
    QList<MenuEntry> entries{
        post("view.toggleSidebar", {u"サイドバーを表示/隠す", u"Show/Hide Sidebar"},
             keys({Ctrl | Alt | Qt::Key_S}), Names::tessalineToggleSidebar),
        post("terminal.toggle", {u"ターミナルを表示/隠す", u"Show/Hide Terminal"},
             keys({Ctrl | Qt::Key_J, Ctrl | Shift | Qt::Key_J, Ctrl | Qt::Key_QuoteLeft}),
             Names::tessalineToggleTerminal),
        post("terminal.clear", {u"ターミナルをクリア", u"Clear Terminal"},
             keys({Ctrl | Qt::Key_K, Ctrl | Shift | Qt::Key_K}), Names::tessalineClearTerminal),
        post("terminal.toggleFocus",
             {u"ファイル一覧とターミナルを行き来", u"Switch Between File List and Terminal"},
             keys({Ctrl | Alt | Qt::Key_QuoteLeft}), Names::tessalineToggleFocusTerminal),
        // Many window managers take Ctrl+Alt+Left and Right to switch desktops: Ctrl+Shift
        // with the arrow, which desktops leave alone, reaches the panes there.
        post("pane.left", {u"左のペイン（ファイル一覧）へ", u"Go to Left Pane (Files)"},
             keys({Ctrl | Alt | Qt::Key_Left, Ctrl | Shift | Qt::Key_Left}),
             Names::tessalineFocusLeftPane),
        post("pane.right", {u"右のペイン（ターミナル）へ", u"Go to Right Pane (Terminal)"},
             keys({Ctrl | Alt | Qt::Key_Right, Ctrl | Shift | Qt::Key_Right}),
             Names::tessalineFocusRightPane),
        separator(),
    };
    // The view-mode choices sit between the pane commands and the tab commands, each group closed
    // by a separator.
    entries.append(viewModeEntries());
    entries.append({
        separator(),
        post("tab.next", {u"次のタブ", u"Next Tab"},
             keys({Ctrl | Shift | Qt::Key_BracketRight, Ctrl | Qt::Key_PageDown,
                   Ctrl | Qt::Key_Tab}),
             Names::tessalineNextTab),
        post("tab.previous", {u"前のタブ", u"Previous Tab"},
             keys({Ctrl | Shift | Qt::Key_BracketLeft, Ctrl | Qt::Key_PageUp,
                   Ctrl | Shift | Qt::Key_Tab}),
             Names::tessalinePreviousTab),
        separator(),
        toggle("view.pathBar", {u"パスバーを非表示", u"Hide Path Bar"},
               {u"パスバーを表示", u"Show Path Bar"}, keys({Ctrl | Alt | Qt::Key_P}),
               Settings::showPathBar),
        toggle("view.statusBar", {u"ステータスバーを非表示", u"Hide Status Bar"},
               {u"ステータスバーを表示", u"Show Status Bar"}, keys({Ctrl | Qt::Key_Slash}),
               Settings::showStatusBar),
        toggle("view.hiddenFiles", {u"隠しファイルを非表示", u"Hide Hidden Files"},
               {u"隠しファイルを表示", u"Show Hidden Files"}, keys({Ctrl | Qt::Key_H}),
               Settings::showHiddenFiles),
        post("view.reload", {u"再読み込み", u"Reload"}, keys({Qt::Key_F5}), Names::tessalineReload),
        separator(),
        post("view.toggleRecentFiles",
             {u"最近開いたファイルの開閉", u"Expand/Collapse Recent Files"},
             keys({Ctrl | Qt::Key_R}), Names::tessalineToggleRecentFiles),
        toggle("view.recentFiles", {u"最近開いたファイルを非表示", u"Hide Recent Files"},
               {u"最近開いたファイルを表示", u"Show Recent Files"}, {}, Settings::showRecentFiles),
        submenu({u"最近開いたファイルの件数", u"Number of Recent Files"}, recentLimitEntries()),
        separator(),
        submenu({u"テーマ", u"Theme"}, themeEntries()),
    });
    return {MenuId::View, {u"表示", u"View"}, entries};
}

// A Go-menu place before it becomes a command. An empty path means the place is not offered.
struct Place
{
    const char *id;
    TextPair title;
    QString path;
    QList<QKeySequence> shortcuts;
};

// What setUserFolders handed over; main thread.
std::optional<UserFolders> &userFoldersSet()
{
    // Empty until setUserFolders runs. From then on, standardPlaces and menuBarLayout use it
    // instead of asking the system or the disk.
    static std::optional<UserFolders> folders;
    return folders;
}

using Location = std::function<QString(QStandardPaths::StandardLocation)>;

// The places, with the folders that `location` gives (the user's list read now by
// default, which may wait on the disk).
QList<Place> placesAt(const Location &location = [](QStandardPaths::StandardLocation where) {
    return QStandardPaths::writableLocation(where);
})
{
    // Home always comes from QDir::homePath and Computer is the root folder; only the other places
    // go through location.
    return {
        {"go.documents",
         {u"書類", u"Documents"},
         location(QStandardPaths::DocumentsLocation),
         keys({Ctrl | Shift | Qt::Key_O})},
        {"go.desktop",
         {u"デスクトップ", u"Desktop"},
         location(QStandardPaths::DesktopLocation),
         keys({Ctrl | Shift | Qt::Key_D})},
        {"go.downloads",
         {u"ダウンロード", u"Downloads"},
         location(QStandardPaths::DownloadLocation),
         keys({Ctrl | Alt | Qt::Key_L})},
        {"go.home", {u"ホーム", u"Home"}, QDir::homePath(), keys({Ctrl | Shift | Qt::Key_H})},
        // Ctrl+Shift+C stays with Copy, which terminals users reach for first.
        {"go.computer", {u"コンピュータ", u"Computer"}, QStringLiteral("/"), {}},
        {"go.movies", {u"ムービー", u"Movies"}, location(QStandardPaths::MoviesLocation), {}},
        {"go.music", {u"ミュージック", u"Music"}, location(QStandardPaths::MusicLocation), {}},
        {"go.pictures", {u"ピクチャ", u"Pictures"}, location(QStandardPaths::PicturesLocation), {}},
    };
}

// The places, with the folders set by setUserFolders once it was called.
QList<Place> standardPlaces()
{
    // When folders are set, the system is not asked. Each place's path is looked up by its id, and
    // an id that is missing gives an empty path, so goMenu leaves that place out.
    const std::optional<UserFolders> &set = userFoldersSet();
    if (!set)
        return placesAt();
    QList<Place> places = placesAt([](QStandardPaths::StandardLocation) { return QString(); });
    for (Place &place : places)
        place.path = set->paths.value(QString::fromLatin1(place.id));
    return places;
}

// Places with no path, or for which placeExists is false, are left out. Each kept place posts the
// go-to notification with its cleaned path as the value, which postCommand sends as a file URL.
MenuDefinition goMenu(const PlaceFilter &placeExists)
{
    QList<MenuEntry> entries{
        post("go.back", {u"戻る", u"Back"}, keys({Alt | Qt::Key_Left}), Names::tessalineBack),
        post("go.forward", {u"進む", u"Forward"}, keys({Alt | Qt::Key_Right}),
             Names::tessalineForward),
        post("go.up", {u"上の階層へ", u"Enclosing Folder"},
             keys({Alt | Qt::Key_Up, Qt::Key_Backspace}), Names::tessalineGoUp),
        separator(),
    };
    for (const Place &place : standardPlaces()) {
        if (place.path.isEmpty() || !placeExists(place.path))
            continue;
        Command c;
        c.id = QString::fromLatin1(place.id);
        c.title = place.title;
        c.shortcuts = place.shortcuts;
        c.kind = CommandKind::GoToPlace;
        c.notification = Names::tessalineGoTo;
        // cleanPath drops redundant separators and "." and ".." segments, so the posted folder is
        // in one form.
        c.value = QDir::cleanPath(place.path);
        entries.append(entry(std::move(c)));
    }
    entries.append(separator());
    entries.append(post("go.folder", {u"フォルダへ移動…", u"Go to Folder…"},
                        keys({Ctrl | Shift | Qt::Key_G, Ctrl | Qt::Key_L}),
                        Names::tessalineGoToFolderPrompt));
    return {MenuId::Go, {u"移動", u"Go"}, entries};
}

// Works depth first, so a submenu's commands appear where the submenu stands. Separators add
// nothing.
void collect(const QList<MenuEntry> &entries, QList<Command> &into)
{
    for (const MenuEntry &e : entries) {
        if (e.type == MenuEntry::Type::Command)
            into.append(e.command);
        else if (e.type == MenuEntry::Type::Submenu)
            collect(e.children, into);
    }
}

// The one value put in for {0} in a title. Direct commands get the application's name. View modes
// get the mode's title, with List when the stored value names no mode. Recent limits get the
// count. Every other kind gets an empty string.
QString titleArgument(const Command &command)
{
    switch (command.kind) {
    case CommandKind::Direct:
        return appDisplayName();
    case CommandKind::ChooseViewMode:
        return Core::title(Core::viewMode(command.value.toString()).value_or(Core::ViewMode::List));
    case CommandKind::ChooseRecentLimit:
        return QString::number(command.value.toInt());
    default:
        return {};
    }
}

} // namespace

// Asks the system for each place now. paths keeps every place's path by id, left empty for a place
// that is turned off. folders keeps only the paths that exist as directories.
UserFolders readUserFolders()
{
    UserFolders found;
    const QString home = QDir::cleanPath(QDir::homePath());
    for (Place &place : placesAt()) {
        // The user's list names the home folder itself ("$HOME/") for a folder the user
        // turned off: that place is not offered, rather than leading home.
        if (qstrcmp(place.id, "go.home") != 0 && QDir::cleanPath(place.path) == home)
            place.path.clear();
        // The path is recorded even when it is empty, so standardPlaces finds every id.
        found.paths.insert(QString::fromLatin1(place.id), place.path);
        // folders lets the existence check in menuBarLayout answer from memory instead of the
        // disk.
        if (!place.path.isEmpty() && QFileInfo(place.path).isDir())
            found.folders.insert(place.path);
    }
    return found;
}

void setUserFolders(UserFolders folders)
{
    userFoldersSet() = std::move(folders);
}

// A given placeExists wins. Otherwise the stored user folders answer from memory; without them,
// each place's folder is checked on disk.
QList<MenuDefinition> menuBarLayout(const PlaceFilter &placeExists)
{
    PlaceFilter exists = placeExists;
    if (!exists) {
        if (const std::optional<UserFolders> &set = userFoldersSet())
            exists = [folders = set->folders](const QString &path) {
                return folders.contains(path);
            };
        else
            exists = [](const QString &path) { return QFileInfo(path).isDir(); };
    }
    return {applicationMenu(), fileMenu(), editMenu(), viewMenu(), goMenu(exists)};
}

QList<Command> allCommands(const QList<MenuDefinition> &layout)
{
    QList<Command> commands;
    for (const MenuDefinition &menu : layout)
        collect(menu.entries, commands);
    return commands;
}

QString recentLimitText(int count)
{
    return Core::localizedCount(QStringLiteral("{0}件"), QStringLiteral("{0} item"),
                                QStringLiteral("recent-limit|{0} items"), count);
}

// A fixed title wins outright. Recent-limit commands take their title from recentLimitText; every
// other kind fills {0} from titleArgument. A toggle uses its off title while the setting reads
// false, and a setting with no stored value reads as its default.
QString commandTitle(const Command &command, const Core::UserDefaults &defaults)
{
    if (!command.fixedTitle.isEmpty())
        return command.fixedTitle;
    TextPair pair = command.title;
    if (command.kind == CommandKind::ToggleSetting &&
        !defaults.boolValue(command.settingKey, command.settingDefault))
        pair = command.offTitle;
    if (command.kind == CommandKind::ChooseRecentLimit)
        return recentLimitText(command.value.toInt());
    return Core::fillPlaceholders(pair.text(), {titleArgument(command)});
}

QString menuTitle(const MenuDefinition &menu)
{
    return menu.id == MenuId::Application ? appDisplayName() : menu.title.text();
}

// Only choice commands have a checked state. The other kinds give nullopt, not false.
std::optional<bool> commandChecked(const Command &command, const Core::UserDefaults &defaults,
                                   const Core::AppTheme &theme)
{
    switch (command.kind) {
    case CommandKind::ChooseViewMode:
        return Settings::viewMode.read(defaults) == command.value.toString();
    case CommandKind::ChooseRecentLimit:
        return Settings::recentFilesLimit.read(defaults) == command.value.toInt();
    case CommandKind::ChooseTheme:
        return theme.presetID() == command.value.toString();
    default:
        return std::nullopt;
    }
}

// Returns true for the setting kinds it applied and false for every other kind, without touching
// anything.
bool applySettingCommand(const Command &command, Core::UserDefaults &defaults,
                         Core::AppTheme &theme)
{
    switch (command.kind) {
    case CommandKind::ToggleSetting:
        // Writes the opposite of the current value, where a value that was never stored counts as
        // the setting's default.
        defaults.setValue(command.settingKey,
                          !defaults.boolValue(command.settingKey, command.settingDefault));
        return true;
    case CommandKind::ChooseViewMode:
        // Choosing the checked mode again changes nothing, so one mode stays checked.
        if (Settings::viewMode.read(defaults) != command.value.toString())
            Settings::viewMode.write(defaults, command.value.toString());
        return true;
    case CommandKind::ChooseRecentLimit:
        // This is written even when the value is unchanged, unlike the view mode.
        Settings::recentFilesLimit.write(defaults, command.value.toInt());
        return true;
    case CommandKind::ChooseTheme:
        theme.setPresetID(command.value.toString());
        return true;
    default:
        return false;
    }
}

void postCommand(Core::NotificationCenter &center, const Command &command, QObject *window,
                 std::optional<KeyFocus> focus)
{
    // Only go-to-place commands send an object: their path as a file URL. The focus, when given,
    // goes along as info built by focusInfo.
    const QVariant object = command.kind == CommandKind::GoToPlace
                                ? QVariant(QUrl::fromLocalFile(command.value.toString()))
                                : QVariant();
    center.postIn(window, command.notification, object, focus ? focusInfo(*focus) : QVariantMap());
}

} // namespace App
