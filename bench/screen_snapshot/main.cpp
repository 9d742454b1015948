// The screen snapshot a companion gets when it starts watching a session: how long one
// takes for a full coloured screen at two sizes, and how many bytes it is, beside
// tmux's own escape-text capture of the same screen (capture-pane -e -p), asked of one
// tmux client that stays attached, so that neither side pays for starting a process.
// The two take turns round by round; prints the spread of the per-round ratio.
// Usage: bench_screen_snapshot [pairs]

#include "../support/bench_rounds.h"
#include "terminal/emulator.h"
#include "terminal/screen_snapshot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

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

// A tmux server showing the same bytes in a pane of the same size, and one control-mode
// client attached to it that is asked for captures one after another, so that a capture
// costs what tmux does for it, not the start of a new client process.
class TmuxPane
{
public:
    TmuxPane(const QByteArray &screen, int columns, int rows)
    {
        m_tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
        if (m_tmux.isEmpty() || !m_dir.isValid())
            return;
        QFile file(m_dir.filePath(QStringLiteral("screen")));
        if (!file.open(QIODevice::WriteOnly) || file.write(screen) != screen.size())
            return;
        file.close();
        m_socket = {QStringLiteral("-S"), m_dir.filePath(QStringLiteral("socket"))};
        QProcess::execute(
            m_tmux, m_socket + QStringList{QStringLiteral("-f"), QStringLiteral("/dev/null"),
                                           QStringLiteral("new-session"), QStringLiteral("-d"),
                                           QStringLiteral("-x"), QString::number(columns),
                                           QStringLiteral("-y"), QString::number(rows),
                                           QStringLiteral("cat ") + file.fileName() +
                                               QStringLiteral("; sleep 600")});
        m_client.start(m_tmux,
                       m_socket + QStringList{QStringLiteral("-C"), QStringLiteral("attach")});
        if (!m_client.waitForStarted())
            return;
        // The pane has drawn the bytes once two captures in a row agree.
        QByteArray previous;
        for (int i = 0; i < 200; ++i) {
            const QByteArray now = capture();
            if (now.isEmpty() && !m_client.isOpen())
                return;
            if (!now.trimmed().isEmpty() && now == previous) {
                m_ready = true;
                return;
            }
            previous = now;
            QThread::msleep(10);
        }
    }

    ~TmuxPane()
    {
        if (m_tmux.isEmpty())
            return;
        QProcess::execute(m_tmux, m_socket + QStringList{QStringLiteral("kill-server")});
        m_client.waitForFinished(5000);
    }

    bool isReady() const { return m_ready; }

    // The screen with its colours, as `capture-pane -e -p` prints it.
    QByteArray capture()
    {
        m_client.write("capture-pane -e -p\n");
        QByteArray text;
        bool inside = false;
        for (;;) {
            while (!m_client.canReadLine())
                if (!m_client.waitForReadyRead(5000))
                    return {};
            const QByteArray line = m_client.readLine();
            if (!inside) {
                inside = line.startsWith("%begin");
                continue;
            }
            if (line.startsWith("%end") || line.startsWith("%error"))
                return text;
            text += line;
        }
    }

    double microsecondsPerCapture(int repeats, qsizetype *size)
    {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < repeats; ++i)
            *size = capture().size();
        return double(timer.nsecsElapsed()) / 1e3 / repeats;
    }

private:
    QString m_tmux;
    QTemporaryDir m_dir;
    QStringList m_socket;
    QProcess m_client;
    bool m_ready = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Bench::LoadSpan load;
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    out << "screen snapshot against tmux capture-pane -e through one control-mode client; "
        << std::max(pairs, Bench::minimumPairs) << " alternating pairs of rounds\n";
    for (const auto &[columns, rows] : {std::pair(80, 24), std::pair(240, 70)}) {
        const QByteArray screen = colouredScreen(columns, rows);
        Terminal::Emulator emulator(columns, rows);
        emulator.feed(screen);
        TmuxPane tmux(screen, columns, rows);
        qsizetype ours = 0;
        qsizetype theirs = 0;
        const auto snapshot = [&] { return microsecondsPerSnapshot(emulator, 200, &ours); };
        if (!tmux.isReady()) {
            out << columns << "x" << rows << ": snapshot "
                << QString::number(Bench::spreadOf({snapshot(), snapshot(), snapshot()}).median,
                                   'f', 1)
                << " us, " << ours << " bytes (no tmux to compare with)" << Qt::endl;
            continue;
        }
        const Bench::Pairs rounds = Bench::alternate(
            pairs, snapshot, [&] { return tmux.microsecondsPerCapture(50, &theirs); });
        out << columns << "x" << rows << ": snapshot "
            << QString::number(Bench::spreadOf(rounds.a).median, 'f', 1) << " us, " << ours
            << " bytes; tmux capture " << QString::number(Bench::spreadOf(rounds.b).median, 'f', 1)
            << " us, " << theirs << " bytes; velmora / tmux per round "
            << Bench::spreadText(rounds.ratio(), 3) << "   (goal: at most 1.00)" << Qt::endl;
    }
    out << Bench::processorsNow() << " processor(s) as given, not pinned; " << load.text()
        << Qt::endl;
    return 0;
}
