#include "window/main_window.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    Window::Ui::MainWindow window;
    window.show();
    return QApplication::exec();
}
