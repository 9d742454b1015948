#include "app/command_line.h"
#include "core/background_pool.h"
#include "core/user_defaults.h"
#include "platform/child_signals.h"
#include "platform/path_codec.h"
#include "platform/services.h"
#include "window/application.h"
#include "window/painted_rows_report.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The help and the version need no display and never reach a running instance.
    if (const auto answer = App::readCommandLine(Platform::PathCodec::decodeArguments(argc, argv),
                                                 App::ToolkitOptions::Present))
        return App::printCommandLineAnswer(*answer);
    // A copy past the file size limit fails and says so instead of ending the program.
    Platform::ignoreFileSizeSignal();
    Window::Application::prepareProcess();
    QApplication app(argc, argv);
    Window::reportPaintedRowsWhenAsked(app);

    // The toolkit took its own options out of argv.
    const QStringList arguments = Platform::PathCodec::decodeArguments(argc, argv);
    if (const auto answer = App::readCommandLine(arguments, App::ToolkitOptions::Removed))
        return App::printCommandLineAnswer(*answer);
    Window::Application velmora(Platform::makeDesktopServices(Core::backgroundPool()),
                                Core::UserDefaults::standard());
    if (velmora.handOverToRunningInstance(arguments))
        return 0;
    velmora.start(arguments);
    return velmora.exec();
}
