#include "window/main_window.h"

#include "app/app_info.h"
#include "menu_bar.h"
#include "placeholder_content.h"

#include <QEvent>
#include <QUndoStack>

namespace Window::Ui {
namespace {

// The window cannot be made smaller than the sidebar, a usable file list and the
// toolbar need.
constexpr QSize minimumWindowSize{720, 440};
constexpr QSize initialWindowSize{1200, 760};

} // namespace

MainWindow::MainWindow(const AppServices &services, WindowController &controller, QWidget *parent)
    : QMainWindow(parent), m_services(services), m_undoStack(new QUndoStack(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(minimumWindowSize);
    resize(initialWindowSize);
    m_menus = new MenuBar(*this, m_services, controller, *m_undoStack);
    setContent(new PlaceholderContent(this));
    setWindowTitle(App::appDisplayName());
}

MainWindow::~MainWindow() = default;

void MainWindow::setContent(QWidget *content)
{
    setCentralWidget(content);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

void MainWindow::retranslate()
{
    setWindowTitle(App::appDisplayName());
    m_menus->rebuild();
}

} // namespace Window::Ui
