/*
 * Saves and restores a window's geometry and its sidebar and terminal widths through the tabs
 * model. layoutChanged restarts a single-shot timer, so a burst of moves or divider drags ends in
 * one call to keep. keep can also be called directly, and it stops the timer so no second save
 * follows. keep merges the current values into the saved layout, and restore applies the saved
 * layout back to the splitters, pane and window.
 */
#include "ui/window_layout_keeper.h"

#include "app/browser_tabs_model.h"
#include "app/saved_tabs.h"
#include "ui/terminal_pane_controller.h"

#include <QSplitter>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace Window::Ui {

using namespace std::chrono_literals;

namespace {

// A window is moved or resized in many small steps; its layout is kept once it rests.
constexpr auto restingTime = 500ms;

} // namespace

WindowLayoutKeeper::WindowLayoutKeeper(Parts parts, App::BrowserTabsModel &tabs, QObject *parent)
    : QObject(parent), m_parts(parts), m_tabs(tabs)
{
    // Restarting a running single-shot timer pushes its timeout back, so only the last change in a
    // burst leads to a save.
    m_pending.setSingleShot(true);
    m_pending.setInterval(restingTime);
    connect(&m_pending, &QTimer::timeout, this, &WindowLayoutKeeper::keep);
    // A missing splitter is skipped, and its drags then never trigger a save.
    for (QSplitter *splitter : {m_parts.columns.data(), m_parts.detail.data()}) {
        if (splitter)
            connect(splitter, &QSplitter::splitterMoved, this, &WindowLayoutKeeper::layoutChanged);
    }
}

bool WindowLayoutKeeper::restore()
{
    const auto &saved = m_tabs.windowLayout();
    // Without a saved layout, columns or pane, nothing is changed and restore reports false.
    if (!saved || !m_parts.columns || !m_parts.pane)
        return false;
    if (saved->sidebarWidth) {
        const QList<int> sizes = m_parts.columns->sizes();
        // sizes 200 and 800 give a total of 1000, so a saved sidebar of 250 yields {250, 750}, and
        // a saved 1200 yields {1200, 0}.
        const int total = sizes.value(0) + sizes.value(1);
        m_parts.columns->setSizes(
            {*saved->sidebarWidth, std::max(total - *saved->sidebarWidth, 0)});
    }
    if (saved->terminalWidth)
        m_parts.pane->setFirstWidth(*saved->terminalWidth);
    // It can still return false after the widths were applied, when no geometry was saved or
    // restoring it fails.
    return !saved->geometry.isEmpty() && m_parts.window->restoreGeometry(saved->geometry);
}

void WindowLayoutKeeper::keep()
{
    // Stopping the timer keeps a direct call from being followed by a second save.
    m_pending.stop();
    if (!m_parts.columns || !m_parts.terminalPane)
        return;
    // A hidden part keeps the width it had when it was last shown.
    App::SavedWindowLayout layout = m_tabs.windowLayout().value_or(App::SavedWindowLayout{});
    layout.geometry = m_parts.window->saveGeometry();
    // A sidebar width of 0 is not stored, so the saved width stays as it was.
    if (const int sidebar = m_parts.columns->sizes().value(0); sidebar > 0)
        layout.sidebarWidth = sidebar;
    if (m_parts.terminalPane->isVisible())
        layout.terminalWidth = m_parts.terminalPane->width();
    m_tabs.setWindowLayout(layout);
}

} // namespace Window::Ui
