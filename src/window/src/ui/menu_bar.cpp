/*
 * Builds the window's menu bar from the app's menu layout and command table, and keeps each
 * action's title, checkmark and enabled state up to date. `rebuild` makes the menus and records
 * each command's action in `m_actions`. `refresh` then walks that list whenever a menu-related
 * setting, the theme preset or the undo stack's state changes. A chosen action goes to `trigger`,
 * which does one of three things by the command's kind: posts the command to this window, calls
 * the window controller, or applies a setting.
 */
#include "menu_bar.h"

#include "ui/key_monitor_filter.h"

#include "app/app_settings.h"
#include "core/app_theme.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "window/window_controller.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>
#include <QUrl>

namespace Window::Ui {
namespace {

// The settings whose change alters a title or a checkmark.
bool affectsMenus(const QString &key)
{
    return key == App::Settings::showPathBar.name() || key == App::Settings::showStatusBar.name() ||
           key == App::Settings::showRecentFiles.name() || key == App::Settings::viewMode.name() ||
           key == App::Settings::recentFilesLimit.name() ||
           key == App::Settings::showHiddenFiles.name();
}

} // namespace

MenuBar::MenuBar(QMainWindow &window, const AppServices &services, WindowController &controller,
                 QUndoStack &undoStack)
    : QObject(&window), m_window(window), m_services(services), m_controller(controller),
      m_undoStack(undoStack)
{
    connect(&m_services.defaults, &Core::UserDefaults::valueChanged, this,
            [this](const QString &key) {
                // Any other key is ignored, so unrelated setting changes do not rewrite every
                // action's text.
                if (affectsMenus(key))
                    refresh();
            });
    // Each of these sources only calls `refresh`. That updates the existing actions and never
    // rebuilds the menus.
    connect(m_services.theme, &Core::AppTheme::presetIDChanged, this, &MenuBar::refresh);
    connect(&m_undoStack, &QUndoStack::canUndoChanged, this, &MenuBar::refresh);
    connect(&m_undoStack, &QUndoStack::canRedoChanged, this, &MenuBar::refresh);
    // `rebuild` fills `m_actions` and ends with a `refresh`, so the first titles are set before
    // the constructor returns.
    rebuild();
}

void MenuBar::rebuild()
{
    QMenuBar *bar = m_window.menuBar();
    // Cleared first so that `refresh` and `action` never reach the actions that `clear` takes off
    // the bar below.
    m_actions.clear();
    // The old menus go with their actions; deleting later keeps a menu whose action
    // is running (a language change chosen from a menu) alive until it returns.
    const QList<QAction *> old = bar->actions();
    // The bar's actions are read before the clear, because their menus must still be found to be
    // deleted.
    bar->clear();
    for (QAction *action : old) {
        if (QMenu *menu = action->menu())
            menu->deleteLater();
    }
    for (const App::MenuDefinition &definition : App::menuBarLayout()) {
        // One top-level menu per layout definition, in layout order.
        QMenu *menu = bar->addMenu(App::menuTitle(definition));
        addEntries(menu, definition.entries);
    }
    // `addCommand` gives every action an empty text; this `refresh` supplies the titles,
    // checkmarks and undo/redo states.
    refresh();
}

void MenuBar::addEntries(QMenu *menu, const QList<App::MenuEntry> &entries)
{
    for (const App::MenuEntry &entry : entries) {
        switch (entry.type) {
        case App::MenuEntry::Type::Separator:
            menu->addSeparator();
            break;
        case App::MenuEntry::Type::Submenu:
            // Submenus recurse to any depth, and their commands join `m_actions` like top-level
            // ones.
            addEntries(menu->addMenu(entry.submenuTitle.text()), entry.children);
            break;
        case App::MenuEntry::Type::Command:
            addCommand(menu, entry.command);
            break;
        }
    }
}

QAction *MenuBar::addCommand(QMenu *menu, const App::Command &command)
{
    // The empty text is filled in by `refresh`, which also redoes it when the language or a
    // setting changes.
    QAction *action = menu->addAction(QString());
    action->setObjectName(command.id);
    action->setShortcuts(command.shortcuts);
    // A command is checkable only if `commandChecked` gives a value at build time. The choice is
    // fixed until the next `rebuild`.
    const bool checkable =
        App::commandChecked(command, m_services.defaults, *m_services.theme).has_value();
    action->setCheckable(checkable);
    // The command is captured by value, so the slot does not depend on the layout list it came
    // from.
    connect(action, &QAction::triggered, this, [this, command] { trigger(command); });
    // `m_actions` only points at the action; the menu it was added to owns it.
    m_actions.emplace_back(action, command);
    return action;
}

void MenuBar::refresh()
{
    // Every recorded action gets its title again. The checked state is set only for commands that
    // report one, and only undo and redo have their enabled state changed here.
    for (const auto &[action, command] : m_actions) {
        action->setText(App::commandTitle(command, m_services.defaults));
        if (const auto checked =
                App::commandChecked(command, m_services.defaults, *m_services.theme))
            action->setChecked(*checked);
        if (command.notification == Core::Names::tessalineUndo)
            action->setEnabled(m_undoStack.canUndo());
        if (command.notification == Core::Names::tessalineRedo)
            action->setEnabled(m_undoStack.canRedo());
    }
}

QAction *MenuBar::action(const QString &commandID) const
{
    for (const auto &[action, command] : m_actions) {
        // This is a linear search that returns the first match. It returns null for an unknown id,
        // or before `rebuild` has run.
        if (command.id == commandID)
            return action;
    }
    return nullptr;
}

void MenuBar::trigger(const App::Command &command)
{
    switch (command.kind) {
    case App::CommandKind::Post:
    case App::CommandKind::GoToPlace:
        // Each window has its own menu bar, so the command is given in this window, with
        // the focus it has.
        App::postCommand(m_services.center, command, &m_window, focusOfWindow(&m_window));
        break;
    case App::CommandKind::Direct:
        switch (command.action) {
        case App::DirectAction::Settings:
            m_controller.openSettings(&m_window);
            break;
        case App::DirectAction::Restart:
            m_controller.restart(&m_window);
            break;
        case App::DirectAction::Quit:
            m_controller.quit(&m_window);
            break;
        case App::DirectAction::NewWindow:
            // A new window is not tied to this one, so no window is passed.
            m_controller.newWindow();
            break;
        case App::DirectAction::CloseWindow:
            m_controller.closeWindow(&m_window);
            break;
        }
        break;
    default:
        // Every other command kind is taken to be a setting command.
        App::applySettingCommand(command, m_services.defaults, *m_services.theme);
        // A checkable entry chosen again unchecks itself; put the state back.
        refresh();
        break;
    }
}

} // namespace Window::Ui
