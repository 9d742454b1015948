// Start-up time to the first painted main window, beside a bare Qt window with a menu
// bar and a label (what any Qt program pays for the toolkit, its fonts and the display
// connection) in the same run. Each start runs in a fresh child process with a fresh settings
// folder. Usage: bench_startup [runs]   (uses $DISPLAY when set, else the offscreen platform)

#include "core/user_defaults.h"
#include "platform/locale_codeset.h"
#include "platform/services.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

QTextStream out(stdout);

// Runs inside the child: builds the window, waits for its first paint, prints the
// milliseconds since the process's own clock started.
int child(int argc, char **argv, bool bare, QElapsedTimer &clock)
{
    Platform::ensureUtf8CharacterType();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    std::unique_ptr<QMainWindow> plain;
    std::unique_ptr<Window::Application> velmora;
    QWidget *window = nullptr;
    if (bare) {
        plain = std::make_unique<QMainWindow>();
        plain->resize(1200, 760);
        plain->menuBar()->addMenu(QStringLiteral("ファイル"))->addAction(QStringLiteral("開く"));
        plain->setCentralWidget(new QLabel(QStringLiteral("Velmora")));
        plain->show();
        window = plain.get();
    } else {
        velmora = std::make_unique<Window::Application>(Platform::makeDesktopServices(),
                                                        Core::UserDefaults::standard());
        velmora->start({QStringLiteral("velmora"), QStringLiteral("--lang"), QStringLiteral("ja")});
        window = velmora->windows().first();
    }
    // The first turn of the event loop after show() paints the window.
    QTimer::singleShot(0, [&] {
        window->repaint();
        out << clock.elapsed() << Qt::endl;
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}

double medianOfRuns(const QString &mode, int runs)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        if (!env.contains(QStringLiteral("DISPLAY")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {mode});
        process.waitForFinished(30000);
        times.append(process.readAllStandardOutput().trimmed().toDouble());
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    if (argc > 1 && (qstrcmp(argv[1], "--velmora") == 0 || qstrcmp(argv[1], "--bare") == 0))
        return child(argc, argv, qstrcmp(argv[1], "--bare") == 0, clock);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    const double bare = medianOfRuns(QStringLiteral("--bare"), runs);
    const double velmora = medianOfRuns(QStringLiteral("--velmora"), runs);
    out << "start-up to first painted window, median of " << runs << " runs ("
        << (qEnvironmentVariableIsSet("DISPLAY") ? "display" : "offscreen") << ")\n";
    out << "  bare Qt window  " << bare << " ms\n";
    out << "  velmora         " << velmora << " ms\n";
    out << "  ratio           " << QString::number(velmora / std::max(bare, 1.0), 'f', 2)
        << Qt::endl;
    return 0;
}
