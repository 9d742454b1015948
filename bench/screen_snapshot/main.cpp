// The screen snapshot a companion gets when it starts watching a session: how long one
// takes for a full coloured screen at two sizes, and how many bytes it is, beside
// tmux's own escape-text capture of the same screen (capture-pane -e -p, started as a
// user would start it). Prints times and ratios; no pass or fail.

#include "terminal/emulator.h"
#include "terminal/screen_snapshot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QTextStream out(stdout);

// A busy screen: colour runs of every kind, styles and Japanese text on every row.
QByteArray colouredScreen(int columns, int rows)
{
    QByteArray bytes;
    for (int row = 0; row < rows; ++row) {
        QByteArray line;
        for (int cell = 0; line.size() < columns * 3; ++cell) {
            switch (cell % 4) {
            case 0:
                line += "\x1b[1;3" + QByteArray::number(cell % 8) + "mbold ";
                break;
            case 1:
                line += "\x1b[0;38;5;" + QByteArray::number((row * 7 + cell) % 256) + "mcolour ";
                break;
            case 2:
                line += "\x1b[4;38;2;200;" + QByteArray::number(cell % 256) + ";40mrgb ";
                break;
            default:
                line += "\x1b[0m日本 ";
                break;
            }
        }
        bytes += line + "\x1b[0m\x1b[K" + (row + 1 < rows ? "\r\n" : "");
    }
    return bytes;
}

double microsecondsPerSnapshot(const Terminal::Emulator &emulator, int repeats, qsizetype *size)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeats; ++i)
        *size = Terminal::screenSnapshot(emulator).size();
    return double(timer.nsecsElapsed()) / 1e3 / repeats;
}

// Microseconds per capture of a tmux pane of the same size showing the same bytes, or
// a negative number when tmux is not there.
double microsecondsPerTmuxCapture(const QByteArray &screen, int columns, int rows, int repeats,
                                  qsizetype *size)
{
    const QString tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    QTemporaryDir dir;
    if (tmux.isEmpty() || !dir.isValid())
        return -1;
    QFile file(dir.filePath(QStringLiteral("screen")));
    if (!file.open(QIODevice::WriteOnly) || file.write(screen) != screen.size())
        return -1;
    file.close();
    const QStringList socket{QStringLiteral("-S"), dir.filePath(QStringLiteral("socket"))};
    const auto run = [&](const QStringList &arguments) {
        QProcess process;
        process.start(tmux, socket + arguments);
        process.waitForFinished();
        return process.readAllStandardOutput();
    };
    run({QStringLiteral("-f"), QStringLiteral("/dev/null"), QStringLiteral("new-session"),
         QStringLiteral("-d"), QStringLiteral("-x"), QString::number(columns), QStringLiteral("-y"),
         QString::number(rows),
         QStringLiteral("cat ") + file.fileName() + QStringLiteral("; sleep 60")});
    QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("0.5")});
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeats; ++i)
        *size = run({QStringLiteral("capture-pane"), QStringLiteral("-e"), QStringLiteral("-p")})
                    .size();
    const double each = double(timer.nsecsElapsed()) / 1e3 / repeats;
    run({QStringLiteral("kill-server")});
    return each;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const auto &[columns, rows] : {std::pair(80, 24), std::pair(240, 70)}) {
        const QByteArray screen = colouredScreen(columns, rows);
        Terminal::Emulator emulator(columns, rows);
        emulator.feed(screen);
        qsizetype ours = 0;
        const double ourTime = microsecondsPerSnapshot(emulator, 2000, &ours);
        qsizetype theirs = 0;
        const double tmuxTime = microsecondsPerTmuxCapture(screen, columns, rows, 20, &theirs);
        out << columns << "x" << rows << ": snapshot " << QString::number(ourTime, 'f', 1)
            << " us, " << ours << " bytes";
        if (tmuxTime >= 0)
            out << "; tmux capture-pane -e " << QString::number(tmuxTime, 'f', 1) << " us, "
                << theirs << " bytes; time ratio " << QString::number(tmuxTime / ourTime, 'f', 1)
                << "x";
        out << Qt::endl;
    }
    return 0;
}
