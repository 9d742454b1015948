// A bare Qt window, what any Qt program pays for the toolkit, its fonts and the
// display: a main window with a menu bar and a label, ending at its first paint.

#include "../support/bench_paint_report.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char **argv)
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    QMainWindow *shown = nullptr;
    Bench::PaintReportingApplication app(argc, argv,
                                         [&](QObject *receiver) { return receiver == shown; });
    QMainWindow window;
    window.resize(1200, 760);
    // Latin text, which the default font draws: a title in another script would load a
    // fallback font that the program's English start does not.
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Open"));
    window.setCentralWidget(new QLabel(QStringLiteral("Velmora")));
    shown = &window;
    window.show();
    return QApplication::exec();
}
