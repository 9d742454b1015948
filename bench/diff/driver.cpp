// Diffs two text files and prints the diff, one line a line with its marker (" ", "-",
// "+"), so that it can be timed beside `diff -u` and checked against the textbook
// table.
//
// Usage: bench_diff_driver engine|table|read LEFT RIGHT
//   engine  the line diff of the application
//   table   the textbook diff: a full (m+1) x (n+1) table of 16-bit lengths, walked from
//           the start with the same tie-break
//   read    only reads and splits the two files: what the other two cost beyond it is
//           their diff

#include "tools/diff_engine.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::optional<QStringList> readLines(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

QByteArray tableDiff(const QStringList &a, const QStringList &b)
{
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    const qsizetype width = n + 1;
    std::vector<quint16> t(size_t((m + 1) * width), 0);
    for (qsizetype i = m - 1; i >= 0; --i)
        for (qsizetype j = n - 1; j >= 0; --j)
            t[size_t(i * width + j)] =
                a[i] == b[j]
                    ? quint16(t[size_t((i + 1) * width + j + 1)] + 1)
                    : std::max(t[size_t((i + 1) * width + j)], t[size_t(i * width + j + 1)]);
    QByteArray out;
    qsizetype i = 0;
    qsizetype j = 0;
    const auto append = [&out](char marker, const QString &text) {
        out += marker;
        out += text.toUtf8();
        out += '\n';
    };
    while (i < m && j < n) {
        if (a[i] == b[j]) {
            append(' ', a[i]);
            ++i;
            ++j;
        } else if (t[size_t((i + 1) * width + j)] >= t[size_t(i * width + j + 1)]) {
            append('-', a[i++]);
        } else {
            append('+', b[j++]);
        }
    }
    while (i < m)
        append('-', a[i++]);
    while (j < n)
        append('+', b[j++]);
    return out;
}

QByteArray shown(const QList<Tools::DiffLine> &lines)
{
    QByteArray out;
    for (const Tools::DiffLine &line : lines) {
        out += line.kind == Tools::DiffLineKind::Common  ? ' '
               : line.kind == Tools::DiffLineKind::Added ? '+'
                                                         : '-';
        out += line.text.toUtf8();
        out += '\n';
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_diff_driver engine|table|read LEFT RIGHT\n");
        return 2;
    }
    QByteArray out;
    if (std::strcmp(argv[1], "engine") == 0) {
        const auto lines =
            Tools::lineDiff(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (!lines)
            return 2;
        out = shown(*lines);
    } else {
        const auto a = readLines(argv[2]);
        const auto b = readLines(argv[3]);
        if (!a || !b)
            return 2;
        if (std::strcmp(argv[1], "table") == 0)
            out = tableDiff(*a, *b);
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
