// Space to a painted preview: the time from asking the previewer for an item until the
// preview window has painted it, for a 5 MB Markdown file (read, its start rendered,
// written, read back and laid out, while the whole page is written in the background) and
// the first page of a 50-page PDF. Reading runs on a worker
// thread as in the application. Prints the median and the spread of the rounds beside
// the goal of 100 ms.

#include "../support/bench_rounds.h"
#include "../support/bench_work.h"
#include "browser/browser_services.h"
#include "commands/quick_look.h"
#include "platform/file_system.h"

#include "../support/bench_measure.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThreadPool>

#include <cstdio>
#include <vector>

namespace {

QByteArray markdownOf(qsizetype bytes)
{
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "## Section " + QByteArray::number(i) +
                "\n\nA line of notes with **strong** words, `code` and a "
                "[link](https://example.org/).\n\n- an item\n- another item\n\n"
                "```\nlet x = " +
                QByteArray::number(i) + ";\n```\n\n";
    return text;
}

bool writePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(QRect(200, 200, 8000, 800), QStringLiteral("Page %1").arg(page + 1));
        for (int line = 0; line < 40; ++line)
            painter.drawText(QRect(200, 1200 + line * 300, 9000, 300),
                             QStringLiteral("Line %1 of a page of text.").arg(line));
    }
    return true;
}

// Counts paints of the widget the preview shows once it holds the item.
class PaintWatch : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

QWidget *previewWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == u"quickLookWindow")
            return top;
    return nullptr;
}

// Each round starts from a preview of something else, so that what the window showed
// last is never taken for the item asked for.
void showOther(Commands::QuickLookPresenter &presenter, const QString &other, QWidget *window)
{
    // What the last round left running in the background (the whole of a long page
    // being parsed) ends first, so no round waits for an earlier one.
    Bench::waitForWork();
    QApplication::processEvents();
    presenter.show(other);
    Bench::waitFor([&] {
        auto *stack = window->findChild<QStackedWidget *>();
        return stack && stack->currentWidget()->inherits("QPlainTextEdit");
    });
    presenter.close();
}

void measure(const char *what, Commands::QuickLookPresenter &presenter, const QString &path,
             const QString &other, const std::function<QWidget *(QWidget *window)> &target)
{
    constexpr int rounds = 9;
    std::vector<qint64> times;
    QWidget *window = previewWindow();
    QWidget *painted = target(window);
    PaintWatch watch;
    painted->installEventFilter(&watch);
    for (int round = 0; round < rounds; ++round) {
        showOther(presenter, other, window);
        QApplication::processEvents();
        watch.paints = 0;
        QElapsedTimer timer;
        timer.start();
        presenter.show(path);
        const bool shown = Bench::waitFor([&] {
            auto *stack = window->findChild<QStackedWidget *>();
            return stack && stack->currentWidget()->isAncestorOf(painted) && watch.paints > 0;
        });
        times.push_back(timer.nsecsElapsed());
        presenter.close();
        QApplication::processEvents();
        if (!shown) {
            std::printf("%s: not shown\n", what);
            return;
        }
    }
    std::printf("%s: median %.1f ms, 90th percentile %.1f ms over %d rounds (goal: 100 ms)\n", what,
                Bench::percentile(times, 0.5), Bench::percentile(times, 0.9), rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const Bench::LoadSpan load;
    QTemporaryDir dir;
    const QString markdown = dir.filePath(QStringLiteral("notes.md"));
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    QFile otherFile(other);
    if (!otherFile.open(QIODevice::WriteOnly) || otherFile.write("other\n") < 0)
        return 1;
    otherFile.close();
    QFile file(markdown);
    if (!file.open(QIODevice::WriteOnly) || file.write(markdownOf(5 << 20)) < 0 ||
        !writePdf(pdf, 50)) {
        std::fprintf(stderr, "cannot write the sample files\n");
        return 1;
    }
    file.close();
    const auto fileSystem = Platform::makeLocalFileSystem();
    auto presenter = Commands::makeQuickLook({fileSystem.get(), &Browser::runOnWorker, {}, {}});
    presenter->preparePanel();
    measure("Markdown, 5 MB", *presenter, markdown, other,
            [](QWidget *window) { return window->findChild<QTextBrowser *>()->viewport(); });
    measure("PDF, 50 pages", *presenter, pdf, other, [](QWidget *window) {
        QLabel *picture = nullptr;
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->alignment() == Qt::AlignCenter)
                picture = label;
        return picture;
    });
    std::printf("%d processor(s) as given, not pinned; %s\n", Bench::processorsNow(),
                load.text().constData());
    return 0;
}
