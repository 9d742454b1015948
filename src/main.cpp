#include "app/command_line.h"
#include "core/user_defaults.h"
#include "core/work.h"
#include "platform/child_signals.h"
#include "platform/path_codec.h"
#include "platform/services.h"
#include "window/application.h"
#include "window/painted_rows_report.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <chrono>

namespace {

// With VELMORA_STALL_LOG naming a file, a timer on the main thread ticks every 5 ms and
// each tick that comes 8 ms or more after the one before adds a line "gap END LENGTH"
// (steady clock, nanoseconds) to the file: how long a key typed meanwhile would have
// waited. For measuring the program as shipped; unset, nothing is made.
void startStallLog(QObject *parent)
{
    const QString path = qEnvironmentVariable("VELMORA_STALL_LOG");
    if (path.isEmpty())
        return;
    using namespace std::chrono;
    auto *file = new QFile(path, parent);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    auto *timer = new QTimer(parent);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(5ms);
    QObject::connect(timer, &QTimer::timeout, file, [file, last = nanoseconds::zero()]() mutable {
        const nanoseconds now = steady_clock::now().time_since_epoch();
        if (last.count() > 0 && now - last >= 8ms)
            file->write("gap " + QByteArray::number(qint64(now.count())) + ' ' +
                        QByteArray::number(qint64((now - last).count())) + '\n');
        last = now;
    });
    timer->start();
}

} // namespace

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
    Window::Application velmora(Platform::makeDesktopServices([](std::function<void()> job) {
                                    (void)Core::Work::shared().run(Core::WorkShare::cpu(),
                                                                   std::move(job));
                                }),
                                Core::UserDefaults::standard());
    if (velmora.handOverToRunningInstance(arguments))
        return 0;
    velmora.start(arguments);
    startStallLog(&app);
    return velmora.exec();
}
