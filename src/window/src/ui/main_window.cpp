#include "window/ui/main_window.h"

#include "app/app_info.h"
#include "app/window_geometry.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "core/window_placement.h"
#include "menu_bar.h"
#include "ui/content_view.h"
#include "ui/first_window_size.h"
#include "ui/key_window.h"
#include "ui/terminal_pane_controller.h"
#include "ui/window_layout_keeper.h"
#include "ui/window_settings.h"
#include "window/window_controller.h"
#include "window/window_tabs.h"

#include <QCloseEvent>
#include <QDragLeaveEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QUndoStack>
#include <QWindow>

namespace Window::Ui {
namespace {

// The window cannot be made smaller than the sidebar, a usable file list and the
// toolbar need.
constexpr QSize minimumWindowSize{720, 440};

// The window manager's title bar and borders, which are not known before the window
// shows: room for a usual one.
constexpr QSize windowFrameAllowance{16, 48};

// Without a saved frame the window opens at the browser's usual width, widened by the
// terminal pane's when the pane shows, as far as the screen allows.
QSize firstSize(const QWidget &window, Core::UserDefaults &defaults)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QSize available =
        screen ? screen->availableSize() - windowFrameAllowance : plainFirstWindowSize;
    std::optional<int> pane;
    if (Settings::terminalEnabled.read(defaults)) {
        pane = App::effectiveTerminalPaneWidth(
            defaults.value(QLatin1String(Settings::terminalPaneWidthKey)));
    }
    return firstWindowSize(available, pane);
}

} // namespace

MainWindow::MainWindow(const AppServices &services, WindowController &controller,
                       App::BrowserTabsModel::Restore restore, QWidget *parent)
    : QMainWindow(parent), m_services(services), m_controller(controller),
      m_undoStack(new QUndoStack(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(minimumWindowSize);
    resize(firstSize(*this, services.defaults));
    m_tabs = new WindowTabs(*this, m_services, controller, restore);
    // The content first: it starts reading the shown folder, which goes on while the
    // menus are made.
    m_content = new ContentView(m_services, *m_tabs, this);
    setContent(m_content);
    // The frame and the pane widths saved with the tabs come back with them.
    m_layout =
        new WindowLayoutKeeper({this, m_content->findChild<QSplitter *>(QStringLiteral("columns")),
                                m_content->findChild<QSplitter *>(QStringLiteral("detail")),
                                m_content->terminalPane(), &m_content->terminalPaneController()},
                               m_tabs->model(), this);
    if (!m_layout->restore())
        placeNewWindow();
    m_menus = new MenuBar(*this, m_services, controller, *m_undoStack);
    observeUndo();
    // Closing the last tab from the strip closes this window, never another one.
    connect(m_content, &ContentView::closeWindowRequested, this,
            [this, &controller] { controller.closeWindow(this); });
    connect(m_tabs, &WindowTabs::changed, this, [this] { setWindowTitle(m_tabs->windowTitle()); });
    setWindowTitle(m_tabs->windowTitle());
}

MainWindow::~MainWindow()
{
    // Qt keeps the widget that took a drag under way as a bare pointer until the drag
    // leaves or is dropped, and hands the drag's moves to it even over another window. A
    // window that goes while a drag rests on it (another program's, whose leave is not
    // read yet) ends that drag here first, while its widgets are whole, so the pointer
    // does not outlive them. Over a window no drag rests on, the leave does nothing.
    if (QWindow *handle = windowHandle()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(handle, &leave);
    }
}

// A window without a saved frame opens a step from the front window and wholly inside
// the screen's visible area: left to the window manager, it may open partly below the
// screen's edge.
void MainWindow::placeNewWindow()
{
    QWidget *front = frontWindow();
    std::optional<QRect> frontFrame;
    if (front && front != this && front->isVisible())
        frontFrame = front->frameGeometry();
    QScreen *screen = frontFrame ? front->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = Core::newWindowFrame(size() + windowFrameAllowance, frontFrame,
                                             screen->availableGeometry());
    resize(frame.size() - windowFrameAllowance);
    move(frame.topLeft());
}

// Undo and Redo given in this window (its menu, its keys) step this window's stack only.
void MainWindow::observeUndo()
{
    m_services.center.observe(Core::Names::tessalineUndo, this,
                              [this](const Core::Notification &notification) {
                                  if (notification.isFor(this))
                                      m_undoStack->undo();
                              });
    m_services.center.observe(Core::Names::tessalineRedo, this,
                              [this](const Core::Notification &notification) {
                                  if (notification.isFor(this))
                                      m_undoStack->redo();
                              });
}

void MainWindow::setContent(QWidget *content)
{
    // The content view being replaced is deleted; nothing may reach it from now on.
    if (content != m_content)
        m_content = qobject_cast<ContentView *>(content);
    setCentralWidget(content);
}

Core::FileOperationQueue *MainWindow::fileOperations() const
{
    return m_content ? &m_content->fileOperations() : nullptr;
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        keepContentWhole();
    return QMainWindow::event(event);
}

// The sidebar, the list with its columns and the terminal pane each have a width below
// which they would be cut: the window is never narrower than they need together, more
// with the pane shown than without it.
void MainWindow::keepContentWhole()
{
    if (QLayout *content = layout())
        setMinimumSize(minimumWindowSize.expandedTo(content->minimumSize()));
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && m_content)
        m_tabs->windowFirstShown(m_content->firstShownSteps());
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    m_layout->layoutChanged();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_layout->layoutChanged();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_controller.mayCloseWindow(this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        m_layout->keep();
        m_tabs->model().stopSaving();
    }
}

void MainWindow::retranslate()
{
    setWindowTitle(m_tabs->windowTitle());
    m_menus->rebuild();
}

} // namespace Window::Ui
