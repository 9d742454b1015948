#pragma once

#include "core/path_presence.h"
#include "palette/palette_command_list.h"
#include "window/app_services.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace App {
class BrowserTabsModel;
class MainWindowState;
} // namespace App

namespace Palette {
class FolderSearcher;
class PaletteUsageStore;
struct PaletteActions;
namespace Ui {
class PaletteOverlay;
}
} // namespace Palette

namespace Window::Ui {

// The command palette of one window: what its list is made from, what its entries do in
// this window, and the overlay while it is open. Owned by the window's content view,
// over which the overlay opens.
class PaletteHost : public QObject
{
    Q_OBJECT
public:
    // What the palette's entries do through the rest of the window.
    struct Hooks
    {
        std::function<void(const QString &folder)> openDirectory;
        // Queues a move of the files into the folder (a beep when none can go).
        std::function<void(const QStringList &paths, const QString &folder)> moveItems;
        // Gives the terminal the focus, trying again while its view is being made.
        std::function<void()> focusTerminal;
        // The cloud locations the window's sidebar last found (off the main thread).
        std::function<QList<Sidebar::CloudLocation>()> cloudLocations;
    };

    PaletteHost(const AppServices &services, App::BrowserTabsModel &tabs,
                App::MainWindowState &state, Hooks hooks, QWidget *host);
    ~PaletteHost() override;

    // Opens the palette over the host; while it is open, its field takes the focus again.
    void show();

private:
    Palette::PaletteActions actions();
    Palette::PaletteFileFacts fileFacts() const;
    void typeIntoTerminal(const QString &text);

    AppServices m_services;
    App::BrowserTabsModel &m_tabs;
    App::MainWindowState &m_state;
    Hooks m_hooks;
    QWidget *m_host;
    QPointer<Palette::Ui::PaletteOverlay> m_palette;
    // Whether the pinned and recent files are there, learnt off the main thread: a
    // file on a mount that hangs must not hold up the palette's opening.
    Core::PathPresence *m_paths;
};

} // namespace Window::Ui
