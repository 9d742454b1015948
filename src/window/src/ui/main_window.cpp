#include "window/main_window.h"

#include <QLabel>

namespace Window::Ui {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Velmora"));
    setMinimumSize(720, 440);
    resize(1200, 760);
    auto *placeholder = new QLabel(QStringLiteral("Velmora"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}

} // namespace Window::Ui
