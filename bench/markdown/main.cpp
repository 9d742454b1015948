// Markdown-to-HTML speed on a 5 MB document, beside cmark (the reference C
// implementation a user would otherwise run) on the same file in the same run.

#include "remote_protocol/markdown_to_html.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>

using namespace Remote::Protocol;

namespace {

QTextStream out(stdout);

// A document of the kinds of blocks notes and READMEs are made of, repeated to 5 MB.
QString sampleDocument(qsizetype bytes)
{
    const QString unit = QStringLiteral(
        "# Heading %1\n\n"
        "A paragraph with **bold**, *italic*, `code`, ~~struck~~ and a "
        "[link](https://example.org/%1).\n"
        "It goes on over a second line with ![an image](img/%1.png) and plain words to fill it.\n\n"
        "- first item\n- second item with __bold__\n- third item\n\n"
        "1. one\n2. two\n\n"
        "> a quoted line\n> and another\n\n"
        "```cpp\nint value = %1 < 2 && true;\n```\n\n"
        "| Name | Size |\n|------|-----:|\n| a.txt | %1 |\n| b.txt | 7 |\n\n"
        "日本語の段落です。**太字**と*斜体*。\n\n---\n\n");
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += unit.arg(i);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    const QString markdown = sampleDocument(5 * 1000 * 1000);
    const QByteArray utf8 = markdown.toUtf8();
    const double megabytes = double(utf8.size()) / 1e6;

    qint64 best = std::numeric_limits<qint64>::max();
    qsizetype htmlSize = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QString html = MarkdownToHTML::body(QString::fromUtf8(utf8));
        best = qMin(best, timer.nsecsElapsed());
        htmlSize = html.size();
    }
    const double ours = megabytes / (double(best) / 1e9);
    out << QStringLiteral("document: %1 MB, HTML: %2 characters\n")
               .arg(megabytes, 0, 'f', 2)
               .arg(htmlSize);
    out << QStringLiteral("MarkdownToHTML: %1 MB/s\n").arg(ours, 0, 'f', 1);

    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    if (cmark.isEmpty()) {
        out << "cmark: not installed (scripts/install-deps installs it)\n";
        return 0;
    }
    QTemporaryFile file;
    if (!file.open() || file.write(utf8) != utf8.size() || !file.flush())
        qFatal("cannot write the sample document");
    qint64 cmarkBest = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 3; ++round) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(cmark, {file.fileName()});
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            qFatal("cmark failed");
        cmarkBest = qMin(cmarkBest, timer.nsecsElapsed());
    }
    const double theirs = megabytes / (double(cmarkBest) / 1e9);
    out << QStringLiteral("cmark:          %1 MB/s (whole process)\n").arg(theirs, 0, 'f', 1);
    out << QStringLiteral("ratio: MarkdownToHTML runs at %1x the speed of cmark\n")
               .arg(ours / theirs, 0, 'f', 2);
    return 0;
}
