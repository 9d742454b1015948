// A folder of large photos shown in the icon grid, offscreen, scrolled from top to
// bottom a page at a time until every photo has its thumbnail. Prints the time to all
// thumbnails, the time and processor time per photo, the peak memory of the process,
// and beside them, as figures only, what ImageMagick's `convert -thumbnail` takes per
// photo on the same files, one process per photo. The two are not the same work (the
// grid also lists, paints and uses several threads; convert starts a process per
// photo), so no ratio is printed.

#include "../support/bench_rounds.h"
#include "browser/browser_services.h"
#include "browser/browser_widget.h"
#include "browser/git_status_model.h"
#include "core/file_list_cache.h"
#include "core/notification_center.h"
#include "core/thumbnail_maker.h"
#include "core/thumbnailer.h"
#include "core/user_defaults.h"
#include "platform/fake_extended_attributes.h"
#include "platform/file_system.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <numeric>
#include <sys/resource.h>

namespace {

constexpr int defaultCount = 500;
// At 4000 by 3000 each photo has 12 million pixels, so one decoded RGB32 copy takes 48,000,000
// bytes; the thumbnail work runs on images of this size.
constexpr QSize photoSize(4000, 3000);
// Only the first photos are timed with convert, 20 at most, or all of them when the count is
// smaller.
constexpr int convertSamples = 20;

// A photo-like picture: a gradient with many soft shapes, so JPEG has detail to keep.
void writePhoto(const QString &path, int seed)
{
    // The seed fixes both the gradient hues and the random shapes, so a given index always yields
    // the same photo; for seed 10 the first hue is 10 * 37 % 360 = 10.
    QImage image(photoSize, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, photoSize.width(), photoSize.height());
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 120, 220));
    gradient.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    // Three hundred translucent ellipses (alpha 90, radii from 20 to 399) give the JPEG encoder,
    // at quality 85, soft detail to keep.
    for (int i = 0; i < 300; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(random.bounded(360), 150, 200, 90));
        painter.drawEllipse(
            QPoint(random.bounded(photoSize.width()), random.bounded(photoSize.height())),
            random.bounded(20, 400), random.bounded(20, 400));
    }
    painter.end();
    image.save(path, "jpeg", 85);
}

// ru_maxrss is a high-water mark that never drops, so main reads it once before the grid exists
// and once after; the print divides it by 1024 to show megabytes.
long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// User and system time are added: 1 s of user time and 250,000 µs of system time give 1000 + 250 =
// 1250 ms.
double processorMilliseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Both figures stay at -1 when convert is not installed, and main prints the reference line only
// when wallEach is 0 or more.
struct ConvertFigures
{
    double wallEach = -1;
    double processorEach = -1;
};

ConvertFigures convertPerPhoto(const QStringList &photos, const QString &scratch)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        return {};
    const double processorBefore = processorMilliseconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    // The count is at least 1, so samples is at least 1 and the divisions below are never by zero.
    const int samples = std::min(convertSamples, int(photos.size()));
    for (int i = 0; i < samples; ++i) {
        QProcess process;
        // Every run writes the same scratch file, so only one thumbnail is ever kept; jpeg:size
        // lets the JPEG decoder read the photo at a reduced size.
        process.start(QStringLiteral("convert"),
                      {QStringLiteral("-define"), QStringLiteral("jpeg:size=256x256"), photos.at(i),
                       QStringLiteral("-thumbnail"), QStringLiteral("128x128"),
                       scratch + QStringLiteral("/thumb.png")});
        // The child is waited for without a time limit; only children that were waited for count
        // in RUSAGE_CHILDREN.
        process.waitForFinished(-1);
    }
    ConvertFigures figures;
    figures.wallEach = double(timer.nsecsElapsed()) / 1e6 / samples;
    // Children's time from before this function, such as the photo writer's, cancels out in the
    // difference.
    figures.processorEach = (processorMilliseconds(RUSAGE_CHILDREN) - processorBefore) / samples;
    return figures;
}

QStringList photoPaths(const QString &folder, int count)
{
    QStringList photos;
    for (int i = 0; i < count; ++i)
        photos.append(folder + QStringLiteral("/photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    return photos;
}

// Run as a child process, so that writing the photos does not count in the peak memory.
int writePhotos(const QString &folder, int count)
{
    const QStringList photos = photoPaths(folder, count);
    QList<int> seeds(count);
    // Seeds run from 0 to count - 1, so each photo's seed is its own index; blockingMap writes
    // them on the global thread pool and returns only when all are written.
    std::iota(seeds.begin(), seeds.end(), 0);
    QtConcurrent::blockingMap(seeds, [&](int i) { writePhoto(photos.at(i), i); });
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // This is set before QApplication is built, so the offscreen platform is the one chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QStringLiteral("--write"))
        return writePhotos(arguments.at(2), arguments.at(3).toInt());
    const int count = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : defaultCount;

    QTemporaryDir folder;
    const QStringList photos = photoPaths(folder.path(), count);
    std::printf("writing %d photos of %dx%d ...\n", count, photoSize.width(), photoSize.height());
    std::fflush(stdout);
    // execute blocks until the writer child ends; that child's memory never enters this process's
    // peak.
    QProcess::execute(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--write"), folder.path(), QString::number(count)});
    const long baseline = peakResidentKilobytes();

    auto fileSystem = Platform::makeLocalFileSystem();
    Platform::FakeExtendedAttributes attributes;
    Core::NotificationCenter center;
    Core::FileListCache cache;
    QTemporaryDir settingsFolder;
    Core::UserDefaults defaults(settingsFolder.path() + QStringLiteral("/settings.json"));
    defaults.setValue(QStringLiteral("viewMode"), QStringLiteral("icon"));
    Core::Thumbnailer thumbnailer([&](const QString &path, int edge) -> std::optional<QImage> {
        auto made = Core::makeThumbnail(*fileSystem, path, edge, {});
        return made ? std::optional(std::move(*made)) : std::nullopt;
    });

    Browser::BrowserServices services;
    services.fileSystem = fileSystem.get();
    services.attributes = &attributes;
    services.center = &center;
    services.defaults = &defaults;
    services.cache = &cache;
    services.thumbnailer = &thumbnailer;
    // Every git call fails with code 128, so the folder is never treated as a repository.
    services.git = [](const QStringList &) -> Core::Result<QByteArray> {
        return Core::fail(QStringLiteral("not a repository"), 128);
    };
    services.gitCache = std::make_shared<Browser::GitStatusCache>();
    services.clock = &std::chrono::steady_clock::now;
    services.runInBackground = &Browser::runOnWorker;
    Browser::setDiskReaders(services, *fileSystem, attributes, {});
    Browser::BrowserContext context;
    context.root.path = folder.path();
    context.currentFolder = [&] { return folder.path(); };

    const Bench::LoadSpan load;
    // The clocks start before the widget is built, so listing and the first paint count in the
    // totals.
    const double processorBefore = processorMilliseconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> browser(Browser::Ui::makeBrowserWidget(context, services));
    browser->resize(1200, 800);
    browser->show();
    auto *grid = browser->findChild<QListView *>(QStringLiteral("iconGrid"));
    // This polls until every photo is a row, and it has no time limit.
    while (grid->model()->rowCount() < count)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double listed = double(timer.nsecsElapsed()) / 1e6;

    // A page at a time: draw, then wait for the thumbnails asked for on that page.
    QScrollBar *bar = grid->verticalScrollBar();
    for (;;) {
        // The synchronous repaint makes the visible items ask for their thumbnails; the inner loop
        // then runs until none are pending.
        grid->viewport()->repaint();
        while (thumbnailer.pending() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The bottom is checked only after waiting, so the thumbnails of the last page are
        // included as well.
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep());
    }
    const double total = double(timer.nsecsElapsed()) / 1e6;
    const double processor = processorMilliseconds(RUSAGE_SELF) - processorBefore;
    const long peak = peakResidentKilobytes();
    // convert runs after every figure of the grid is taken, so it does not compete with the grid
    // for processors.
    const ConvertFigures convert = convertPerPhoto(photos, settingsFolder.path());

    // The count of thumbnails made can be lower than the photo count when a thumbnail was not
    // produced.
    std::printf("thumbnails made: %d of %d photos\n", thumbnailer.count(), count);
    std::printf("listed and shown: %.0f ms\n", listed);
    std::printf("time to all thumbnails: %.0f ms (%.1f ms per photo, %d threads)\n", total,
                total / count, std::clamp(QThread::idealThreadCount() / 2, 2, 4));
    std::printf("processor time: %.1f ms per photo (every thread, listing and painting included)\n",
                processor / count);
    std::printf("peak memory: %.1f MB (%.1f MB before the grid was shown)\n", peak / 1024.0,
                baseline / 1024.0);
    if (convert.wallEach >= 0)
        std::printf("for reference, convert -thumbnail 128x128, a process per photo: %.1f ms and "
                    "%.1f ms of processor time per photo\n",
                    convert.wallEach, convert.processorEach);
    std::printf("%d processor(s) as given, not pinned; %s\n", Bench::processorsNow(),
                load.text().constData());
    return 0;
}
