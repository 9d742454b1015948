#pragma once

#include "app/key_focus.h"
#include "core/localized_text.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QObject;

namespace Core {
class NotificationCenter;
class AppTheme;
class UserDefaults;
} // namespace Core

namespace App {

// What choosing a command does.
enum class CommandKind
{
    Post,              // posts `notification` with no object
    Direct,            // runs `action` in the window layer
    ToggleSetting,     // inverts the Boolean setting `settingKey`
    ChooseViewMode,    // stores `value` in "viewMode"
    ChooseRecentLimit, // stores `value` in "recentFilesLimit"
    ChooseTheme,       // sets the theme's preset id to `value`
    GoToPlace,         // posts tessalineGoTo with the folder `value`
};

// The commands the window layer carries out itself: the application's own acts on its
// windows, which the window controller carries out for the window whose menu was used.
enum class DirectAction
{
    Settings,
    Restart,
    Quit,
    NewWindow,
    CloseWindow,
};

// What a command acts on. The browser's file commands act on the selected items or
// the folder shown, so they belong to the file list; the clipboard commands act on
// whatever has the focus (the file list, the terminal or a text field); every other
// command concerns the window.
enum class CommandScope
{
    Window,
    Browser,
    FocusedPane,
};

// One entry of the menu bar: its id, its title pair, its shortcuts and what it does.
// The first shortcut is the one the menu shows; the others are alternates (mostly
// the Ctrl+Shift forms that still reach the menu while the terminal keeps the plain
// Ctrl keys for the shell).
struct Command
{
    QString id;
    Core::TextPair title{nullptr, nullptr};
    // ToggleSetting: the title while the setting is false (the title names what
    // choosing the entry does).
    Core::TextPair offTitle{nullptr, nullptr};
    // Shown as it stands instead of a looked-up title (the colour presets' names).
    QString fixedTitle;
    QList<QKeySequence> shortcuts;
    CommandKind kind = CommandKind::Post;
    CommandScope scope = CommandScope::Window;
    QString notification;
    DirectAction action = DirectAction::Settings;
    QString settingKey;
    // ToggleSetting: what the setting reads as while nothing is stored, the same default
    // that the views showing it read.
    bool settingDefault = true;
    QVariant value;
};

// One line of a menu: a command, a separator or a submenu (the pickers).
struct MenuEntry
{
    enum class Type
    {
        Command,
        Separator,
        Submenu
    };
    Type type = Type::Separator;
    Command command;
    Core::TextPair submenuTitle{nullptr, nullptr};
    QList<MenuEntry> children;
};

enum class MenuId
{
    Application,
    File,
    Edit,
    View,
    Go
};

struct MenuDefinition
{
    MenuId id;
    // The application menu carries the application's name; the others a title pair.
    Core::TextPair title{nullptr, nullptr};
    QList<MenuEntry> entries;
};

// Decides which standard places of the Go menu are offered; by default those that
// exist as folders now.
using PlaceFilter = std::function<bool(const QString &path)>;

// The user's folders that the Go menu offers (from the user's list of folders: Documents,
// Desktop, Downloads and the others, by the ids of their commands) and which of them, the
// home folder and the computer's root among them, are folders. The list and the folders
// may lie on a disk that does not answer, so they are read on a worker
// (readUserFolders) and handed to the menus once (setUserFolders): from then on the
// menus offer those found, and none of them while a list is set empty.
struct UserFolders
{
    QHash<QString, QString> paths; // by command id
    QSet<QString> folders;         // the paths that are folders
};
// Reads the list and asks each folder; any thread.
UserFolders readUserFolders();
// Main thread, before the menus that are to use it are built.
void setUserFolders(UserFolders folders);

// The whole menu bar, in order. Built anew whenever menus are rebuilt, so the Go
// menu follows the folders that exist and the presets' names their list. Without a
// filter, a place is offered when it is a folder by the user folders set, or, while none
// are, by asking the disk at once.
QList<MenuDefinition> menuBarLayout(const PlaceFilter &placeExists = {});

// Every command of a layout, submenus included, in menu order.
QList<Command> allCommands(const QList<MenuDefinition> &layout);

// The title a command shows now: looked up, the ToggleSetting's pair chosen by its
// setting, placeholders filled (the application's name, a view mode's title, a
// count).
QString commandTitle(const Command &command, const Core::UserDefaults &defaults);
// The label of one choice of how many recent items to show: "5 items".
QString recentLimitText(int count);
QString menuTitle(const MenuDefinition &menu);

// The checkmark a command shows now; none for commands that carry no checkmark.
std::optional<bool> commandChecked(const Command &command, const Core::UserDefaults &defaults,
                                   const Core::AppTheme &theme);

// Carries out the commands that change a setting (toggles, view modes, the recent
// files count and the theme). Returns false for any other kind.
bool applySettingCommand(const Command &command, Core::UserDefaults &defaults,
                         Core::AppTheme &theme);

// Posts the command a menu entry stands for on `center`, given in `window` (the window
// whose menu it is) with the focus that window had: a Go entry carries its folder as the
// object, every other command carries no object.
void postCommand(Core::NotificationCenter &center, const Command &command, QObject *window,
                 std::optional<KeyFocus> focus);

} // namespace App
