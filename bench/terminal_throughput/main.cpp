// Output throughput of the terminal emulator (scanner, parser, our screen and scroll-back,
// damage) beside the parsing library's own screen layer fed the same bytes in the same
// process, at two screen sizes. Also the memory one emulator takes with a full
// scroll-back. Prints rates and ratios; no pass or fail.

#include "terminal/emulator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSize>
#include <QTextStream>

#include <vterm.h>

#include <limits>

namespace {

QTextStream out(stdout);

constexpr qsizetype totalBytes = 50 * 1000 * 1000;
// A pseudo-terminal hands over output in pieces of about this size.
constexpr qsizetype readSize = 4096;

// What a busy terminal shows: plain lines, colour runs (named, 256 and 24-bit),
// Japanese text, and enough line feeds to keep the screen scrolling.
QByteArray sampleOutput()
{
    QByteArray unit;
    for (int line = 0; unit.size() < 1000 * 1000; ++line) {
        switch (line % 4) {
        case 0:
            unit += "drwxr-xr-x  2 user user  4096 Jun 11 10:2" + QByteArray::number(line % 10) +
                    " some-folder-name-" + QByteArray::number(line) + "\r\n";
            break;
        case 1:
            unit += "\x1b[1;32mok\x1b[0m \x1b[38;5;" + QByteArray::number(line % 256) +
                    "mcompiling\x1b[0m \x1b[38;2;200;" + QByteArray::number(line % 256) +
                    ";40msrc/file_" + QByteArray::number(line) + ".cpp\x1b[0m\r\n";
            break;
        case 2:
            unit += "日本語の出力行です。漢字とかなが混ざっています " + QByteArray::number(line) +
                    "\r\n";
            break;
        default:
            unit += "\x1b[33mwarning:\x1b[0m unused variable 'value' [-Wunused-variable]\r\n";
            break;
        }
    }
    QByteArray all;
    all.reserve(totalBytes + unit.size());
    while (all.size() < totalBytes)
        all += unit;
    return all;
}

double megabytesPerSecond(qint64 nanoseconds, qsizetype bytes)
{
    return (double(bytes) / 1e6) / (double(nanoseconds) / 1e9);
}

qint64 timeEmulator(const QByteArray &bytes, int columns, int rows)
{
    Terminal::Emulator emulator(columns, rows);
    QElapsedTimer timer;
    timer.start();
    for (qsizetype offset = 0; offset < bytes.size(); offset += readSize) {
        emulator.feed(
            QByteArrayView(bytes).sliced(offset, std::min(readSize, bytes.size() - offset)));
        // The view takes the damage after every read.
        (void)emulator.takeDamage();
    }
    return timer.nsecsElapsed();
}

int keepLine(int, const VTermScreenCell *, void *)
{
    return 1;
}

qint64 timeLibraryScreen(const QByteArray &bytes, int columns, int rows)
{
    VTerm *vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    VTermScreen *screen = vterm_obtain_screen(vt);
    static VTermScreenCallbacks callbacks = {};
    callbacks.sb_pushline = keepLine;
    vterm_screen_set_callbacks(screen, &callbacks, nullptr);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    QElapsedTimer timer;
    timer.start();
    for (qsizetype offset = 0; offset < bytes.size(); offset += readSize) {
        const qsizetype length = std::min(readSize, bytes.size() - offset);
        vterm_input_write(vt, bytes.constData() + offset, static_cast<size_t>(length));
        vterm_screen_flush_damage(screen);
    }
    const qint64 elapsed = timer.nsecsElapsed();
    vterm_free(vt);
    return elapsed;
}

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

template <typename Run> qint64 best(Run run)
{
    qint64 fastest = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 3; ++round)
        fastest = std::min(fastest, run());
    return fastest;
}

} // namespace

int main()
{
    const QByteArray bytes = sampleOutput();
    out << QStringLiteral("output: %1 MB of mixed text, colour runs and Japanese, read in %2-byte "
                          "pieces\n")
               .arg(double(bytes.size()) / 1e6, 0, 'f', 1)
               .arg(readSize);
    for (const QSize size : {QSize(80, 24), QSize(200, 50)}) {
        const qint64 ours = best([&] { return timeEmulator(bytes, size.width(), size.height()); });
        const qint64 library =
            best([&] { return timeLibraryScreen(bytes, size.width(), size.height()); });
        const double oursRate = megabytesPerSecond(ours, bytes.size());
        const double libraryRate = megabytesPerSecond(library, bytes.size());
        out << QStringLiteral("%1x%2: emulator %3 MB/s, libvterm screen %4 MB/s, ratio %5\n")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(oursRate, 0, 'f', 1)
                   .arg(libraryRate, 0, 'f', 1)
                   .arg(oursRate / libraryRate, 0, 'f', 2);
        out.flush();
    }

    const qint64 before = residentKilobytes();
    {
        Terminal::Emulator emulator(80, 24);
        QByteArray lines;
        for (int line = 0; line < 10000 + 24; ++line)
            lines += "a line of scroll-back text that fills most of an eighty-column row " +
                     QByteArray::number(line) + "\r\n";
        emulator.feed(lines);
        out << QStringLiteral("memory with %1 lines of scroll-back (80 columns): %2 MB\n")
                   .arg(emulator.scrollbackCount())
                   .arg(double(residentKilobytes() - before) / 1024.0, 0, 'f', 1);
    }
    return 0;
}
