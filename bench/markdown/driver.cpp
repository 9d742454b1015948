// The Markdown converter as a command-line program, the way the reference tool is one:
// reads the Markdown file named by its argument and writes the HTML fragment to standard
// output. Timed as a whole process by bench_markdown, start-up and freeing included.

#include "core/markdown_to_html.h"

#include <QByteArray>
#include <QByteArrayView>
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
    // The file is read where the system maps it, as a reader of large files would.
    QByteArray read;
    QByteArrayView markdown;
    if (const uchar *mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
        markdown = QByteArrayView(mapped, file.size());
    } else {
        read = file.readAll();
        markdown = read;
    }
    const QByteArray html = Core::MarkdownToHTML::bodyUtf8(markdown);
    const bool written =
        std::fwrite(html.constData(), 1, size_t(html.size()), stdout) == size_t(html.size()) &&
        std::fputc('\n', stdout) != EOF;
    return written ? 0 : 1;
}
