#pragma once

// What the terminal benchmarks print through a terminal: three kinds of output in which
// no line repeats (a terminal or a font cache that keeps what it saw gains nothing from
// a loop), and the memory a scroll-back line of 70 characters takes.

#include "terminal/emulator.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace Bench {

using LineGenerator = std::function<QByteArray(int line)>;

// About `total` bytes of lines, each generated for its own number.
inline QByteArray fillOutput(qsizetype total, const LineGenerator &line)
{
    QByteArray all;
    all.reserve(total + 1024);
    for (int index = 0; all.size() < total; ++index)
        all += line(index);
    return all;
}

// What a busy terminal shows: plain lines, colour runs, Japanese and compiler warnings.
inline QByteArray mixedLine(int line)
{
    switch (line % 4) {
    case 0:
        return "drwxr-xr-x  2 user user  4096 Jun 11 10:2" + QByteArray::number(line % 10) +
               " some-folder-name-" + QByteArray::number(line) + "\r\n";
    case 1:
        return "\x1b[1;32mok\x1b[0m \x1b[38;5;" + QByteArray::number(line % 256) +
               "mcompiling\x1b[0m \x1b[38;2;200;" + QByteArray::number(line % 256) +
               ";40msrc/file_" + QByteArray::number(line) + ".cpp\x1b[0m\r\n";
    case 2:
        return "日本語の出力行です。漢字とかなが混ざっています " + QByteArray::number(line) +
               "\r\n";
    default:
        return "\x1b[33mwarning:\x1b[0m unused variable 'value' [-Wunused-variable]\r\n";
    }
}

// A colour change every few characters, as syntax highlighting and colour tests print.
inline QByteArray colourLine(int line)
{
    QByteArray text = QByteArray::number(line) + ' ';
    for (int word = 0; word < 10; ++word) {
        const int colour = (line * 7 + word * 13) % 256;
        text += "\x1b[38;5;" + QByteArray::number(colour) + ";48;2;" + QByteArray::number(colour) +
                ";20;40m" + "word" + QByteArray::number(word) + ' ';
    }
    return text + "\x1b[0m\r\n";
}

// Japanese prose, each line starting at another character of the text.
inline QByteArray japaneseLine(int line)
{
    static const QString text = QStringLiteral(
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い"
        "じめじめした所でニャーニャー泣いていた事だけは記憶している。");
    const qsizetype from = line % text.size();
    const QString rotated = text.mid(from) + text.left(from);
    return rotated.left(34).toUtf8() + QByteArray::number(line) + "\r\n";
}

inline std::vector<std::pair<QString, LineGenerator>> terminalOutputs()
{
    return {{QStringLiteral("mixed"), mixedLine},
            {QStringLiteral("colour-dense"), colourLine},
            {QStringLiteral("Japanese"), japaneseLine}};
}

inline qint64 residentKilobytes()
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

struct ScrollbackCost
{
    int lines = 0;
    double packedBytesPerLine = 0;
    double residentBytesPerLine = 0;
};

// 100,000 lines of 70 characters through an emulator of `columns` columns: the bytes a
// packed line takes, and the growth of resident memory a line. Run it early, while the
// process holds nothing else that freed memory could be reused from.
inline ScrollbackCost measureScrollbackCost(int columns = 80, int rows = 24)
{
    constexpr int lines = 100000;
    const qint64 before = residentKilobytes();
    Terminal::Emulator emulator(columns, rows);
    emulator.setScrollbackLimit(lines);
    QByteArray chunk;
    for (int line = 0; line < lines + rows; ++line) {
        QByteArray text = "scroll-back line " + QByteArray::number(line) + ' ';
        while (text.size() < 70)
            text += char('a' + text.size() % 26);
        chunk += text + "\r\n";
        if (chunk.size() > 1 << 20) {
            emulator.feed(chunk);
            chunk.clear();
        }
    }
    emulator.feed(chunk);
    const qint64 after = residentKilobytes();
    ScrollbackCost cost;
    cost.lines = emulator.scrollbackCount();
    cost.packedBytesPerLine = double(emulator.screen().scrollbackBytes()) / cost.lines;
    cost.residentBytesPerLine = double(after - before) * 1024.0 / cost.lines;
    return cost;
}

} // namespace Bench
