// The Markdown converter as a command-line program, the way the reference tool is one:
// reads the Markdown file named by its argument and writes the HTML fragment to standard
// output. Timed as a whole process by bench_markdown, start-up and freeing included.

#include "remote_protocol/markdown_to_html.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.md\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray html =
        Remote::Protocol::MarkdownToHTML::body(QString::fromUtf8(file.readAll())).toUtf8();
    const bool written =
        std::fwrite(html.constData(), 1, size_t(html.size()), stdout) == size_t(html.size()) &&
        std::fputc('\n', stdout) != EOF;
    return written ? 0 : 1;
}
