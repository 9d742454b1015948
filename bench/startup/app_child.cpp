// Velmora's own start-up (the steps of its main), ending once a file list has painted
// the number of rows given in BENCH_STARTUP_ROWS complete: every row on screen with its
// name, size, date, kind and icon.

#include "../support/bench_paint_report.h"

#include "core/background_pool.h"
#include "core/user_defaults.h"
#include "platform/services.h"
#include "window/application.h"

int main(int argc, char **argv)
{
    const int rows = qEnvironmentVariableIntValue("BENCH_STARTUP_ROWS");
    Window::Application::prepareProcess();
    Bench::PaintReportingApplication app(
        argc, argv, [rows](QObject *receiver) { return Bench::isListComplete(receiver, rows); });

    Window::Application velmora(Platform::makeDesktopServices(Core::backgroundPool()),
                                Core::UserDefaults::standard());
    velmora.start(QCoreApplication::arguments());
    return QApplication::exec();
}
