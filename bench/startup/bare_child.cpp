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
    window.menuBar()->addMenu(QStringLiteral("ファイル"))->addAction(QStringLiteral("開く"));
    window.setCentralWidget(new QLabel(QStringLiteral("Velmora")));
    shown = &window;
    window.show();
    return QApplication::exec();
}
