// Renaming from contents over a seeded corpus of 100 text PDFs and 20 scanned pages
// (PNG, Japanese and English): proposals per second on every processor, without and
// with text recognition; the sheet filling with that plain set and with a hostile set
// of 31 files (huge pages, huge pictures, a picture of specks, 60 MB texts), each in a
// process of its own: the longest time one file took, the longest pause of the sheet's
// main thread, and the peak memory of the program and its reading helper together; and,
// where poppler's pdftotext and the tesseract program are installed, the same files read
// by them beside our reader, one whole process a file on both sides, the same number at a
// time, in alternating rounds. With --against OTHER, only the sheet filling with the
// plain set, by this build and by OTHER (this benchmark built from other code, such as
// the code before a change), whole processes in alternating rounds.

#include "../support/bench_rounds.h"

#include "content_fixture_files.h"
#include "hostile_files.h"

#include "core/file_ops.h"
#include "platform/fake_trash.h"
#include "platform/file_system.h"
#include "tools/content_rename_proposer.h"
#include "tools/content_text_reader.h"
#include "tools/destination_candidates.h"
#include "tools/destination_mounts.h"
#include "ui/content_rename_sheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int textPdfCount = 100;
constexpr int scanCount = 20;
constexpr int rounds = 5;

// The helper that reads PDFs and pictures, where the build put it.
const QString helper = QStringLiteral(VELMORA_READ_CONTENTS);

std::shared_ptr<const Tools::ContentsTextReader> makeReader(Platform::FileSystem &fileSystem)
{
    return std::make_shared<const Tools::ContentsTextReader>(
        Tools::ContentsTextReader::Services{fileSystem, helper});
}

const QStringList titles = {u"請求書"_s,          u"見積書"_s,        u"納品書"_s,
                            u"領収書"_s,          u"Invoice"_s,       u"Quotation"_s,
                            u"Meeting minutes"_s, u"Delivery note"_s, u"契約書"_s};
const QStringList partners = {u"株式会社サンプル"_s, u"Acme Corporation"_s, u"有限会社テスト商事"_s,
                              u"Northwind Traders"_s};

QString dateText(std::mt19937 &random)
{
    const int year = 2015 + int(random() % 10);
    const int month = 1 + int(random() % 12);
    const int day = 1 + int(random() % 28);
    switch (random() % 4) {
    case 0:
        return QStringLiteral("%1/%2/%3").arg(year).arg(month).arg(day);
    case 1:
        return QStringLiteral(u"%1年%2月%3日").arg(year).arg(month).arg(day);
    case 2:
        return QStringLiteral(u"令和%1年%2月%3日")
            .arg(std::max(1, year - 2018))
            .arg(month)
            .arg(day);
    default:
        return QStringLiteral("%1%2%3")
            .arg(year)
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(day, 2, 10, QLatin1Char('0'));
    }
}

QStringList documentLines(std::mt19937 &random)
{
    QStringList lines = {titles[random() % titles.size()], dateText(random),
                         partners[random() % partners.size()] + u" 御中"_s};
    for (int i = 0; i < 8; ++i)
        lines << QStringLiteral(u"品目 %1  数量 %2  金額 ¥%3")
                     .arg(i + 1)
                     .arg(1 + random() % 20)
                     .arg(1000 + random() % 90000);
    return lines;
}

// The plain set in `root`: text PDFs and scans in Inbox, and the folders they may be
// filed in.
void writeCorpus(const QString &root, QStringList &pdfs, QStringList &scans)
{
    std::mt19937 random(20240401);
    const QDir folder(root);
    folder.mkpath(u"Inbox"_s);
    for (const QString &destination : {u"取引先/株式会社サンプル"_s, u"取引先/Acme Corporation"_s,
                                       u"経理/請求書"_s, u"経理/領収書"_s, u"Projects/Invoice"_s})
        folder.mkpath(destination);
    for (int i = 0; i < textPdfCount; ++i) {
        const QString path = folder.filePath(QStringLiteral("Inbox/doc%1.pdf").arg(i));
        ContentFixture::writeTextPdf(path, {documentLines(random).join(QLatin1Char('\n'))});
        pdfs << path;
    }
    for (int i = 0; i < scanCount; ++i) {
        const QString path = folder.filePath(QStringLiteral("Inbox/scan%1.png").arg(i));
        ContentFixture::printedText(documentLines(random).mid(0, 6), 1600, 36).save(path);
        scans << path;
    }
}

struct Corpus
{
    QTemporaryDir folder;
    QStringList pdfs;
    QStringList scans;
};

// Proposals for the files on every processor, in proposals per second.
double proposalsPerSecond(const QStringList &files, const Tools::ContentsTextReader &reader,
                          Platform::FileSystem &fileSystem,
                          const QList<Tools::FolderCandidate> &candidates)
{
    const Tools::ProposalContext context{reader, fileSystem, QDateTime::currentDateTime()};
    QElapsedTimer timer;
    timer.start();
    const QList<Tools::RenameProposal> proposals =
        QtConcurrent::blockingMapped(files, [&](const QString &path) {
            return Tools::makeContentProposal(path, candidates, context);
        });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    int named = 0;
    for (const Tools::RenameProposal &proposal : proposals)
        named += proposal.needsAttention ? 0 : 1;
    std::printf("    (%d of %lld files named)\n", named, qlonglong(files.size()));
    return double(files.size()) / seconds;
}

// What filling the sheet with a set of files took, as the process that did it tells.
struct SheetFill
{
    int files = 0;
    int unreadable = 0; // proposals that need attention
    double longestFileMs = 0;
    QString longestFile;
    double longestPauseMs = 0;
    double programPeakMiB = 0;
    double helperPeakMiB = 0; // the largest of the helpers, which run one at a time
    double togetherPeakMiB = 0;
};

// A field of /proc/PID/status in MiB (VmRSS, VmHWM), 0 when the process is gone.
double statusMiB(const QString &pid, const QByteArray &field)
{
    QFile status(u"/proc/"_s + pid + u"/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The children of this process, whichever thread started them.
QStringList childProcesses()
{
    QStringList children;
    for (const QString &task :
         QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(u"/proc/self/task/"_s + task + u"/children"_s);
        if (file.open(QIODevice::ReadOnly))
            children += QString::fromLatin1(file.readAll()).split(u' ', Qt::SkipEmptyParts);
    }
    return children;
}

// Watches the memory of this process and of the helpers it starts, every 20 ms: the
// largest helper's peak, and the largest sum of the two at one time. (A helper's peak as
// the system reports it at its end would include this process's memory, which it shared
// until its start.)
class HelperMemory
{
public:
    HelperMemory()
        : m_watcher([this] {
              while (!m_done.load()) {
                  double helpers = 0;
                  for (const QString &child : childProcesses()) {
                      helpers += statusMiB(child, "VmRSS");
                      m_helperPeak = std::max(m_helperPeak, statusMiB(child, "VmHWM"));
                  }
                  m_together = std::max(m_together, statusMiB(u"self"_s, "VmRSS") + helpers);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    void stop(SheetFill &fill)
    {
        m_done.store(true);
        m_watcher.join();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        fill.programPeakMiB = double(usage.ru_maxrss) / 1024.0;
        fill.helperPeakMiB = m_helperPeak;
        fill.togetherPeakMiB = m_together;
    }

private:
    std::atomic_bool m_done{false};
    double m_helperPeak = 0;
    double m_together = 0;
    std::thread m_watcher;
};

// The sheet over `files` in this process, as the window shows it: the time each file
// took (the sheet reads one at a time, so from one step of the progress to the next)
// and the longest gap between ticks of a 5 ms timer on the main thread, in the
// application's own event loop.
SheetFill fillSheet(const QStringList &files)
{
    HelperMemory memory;
    auto fileSystem = Platform::makeLocalFileSystem();
    Platform::FakeTrash trash;
    Core::FileOps ops({*fileSystem, trash});
    auto *sheet = new Tools::Ui::ContentRenameSheet(
        files,
        {*fileSystem, ops, makeReader(*fileSystem), {}, {}, QTimeZone::systemTimeZone(), {}, {}});
    SheetFill fill;
    fill.files = int(files.size());
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    qint64 fileStarted = 0;
    QObject::connect(&sheet->model(), &Tools::ContentRenameModel::progressChanged, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double ms = double(now - fileStarted) / 1e6;
        const int done = sheet->model().progress();
        if (ms > fill.longestFileMs && done > 0) {
            fill.longestFileMs = ms;
            fill.longestFile = QFileInfo(files[done - 1]).fileName();
        }
        fileStarted = now;
    });
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    last = clock.nsecsElapsed();
    fileStarted = last;
    sheet->show();
    QEventLoop loop;
    QObject::connect(&sheet->model(), &Tools::ContentRenameModel::readingFinished, &loop,
                     &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    QCoreApplication::processEvents();
    ticker.stop();
    for (const Tools::RenameProposal &proposal : sheet->model().proposals())
        fill.unreadable += proposal.needsAttention ? 1 : 0;
    fill.longestPauseMs = double(longest) / 1e6;
    sheet->close();
    QCoreApplication::processEvents();
    memory.stop(fill);
    return fill;
}

// The child's side: fills the sheet with the files listed in `listFile` and prints
// the figures on one line.
int printSheetFill(const QString &listFile)
{
    QFile list(listFile);
    if (!list.open(QIODevice::ReadOnly))
        return 1;
    const QStringList files =
        QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const SheetFill fill = fillSheet(files);
    std::printf("%d\t%d\t%.0f\t%.1f\t%.0f\t%.0f\t%.0f\t%s\n", fill.files, fill.unreadable,
                fill.longestFileMs, fill.longestPauseMs, fill.programPeakMiB, fill.helperPeakMiB,
                fill.togetherPeakMiB, qPrintable(fill.longestFile));
    return 0;
}

// The files listed one a line in a file in `folder`, for the child's side; its path.
QString writeList(const QStringList &files, const QString &folder)
{
    const QString listFile = folder + u"/list-"_s + QString::number(qHash(files.join(u'|')));
    QFile list(listFile);
    if (!list.open(QIODevice::WriteOnly) || list.write(files.join(u'\n').toUtf8()) < 0)
        return {};
    return listFile;
}

// The parent's side: the sheet filled with `files` by a whole process of this program.
void reportSheetFill(const char *what, const QString &self, const QStringList &files,
                     const QString &folder)
{
    const QString listFile = writeList(files, folder);
    if (listFile.isEmpty())
        return;
    const Bench::ProcessRun run = Bench::runProcess(self, {u"--sheet"_s, listFile}, true);
    const QList<QByteArray> fields = run.output.trimmed().split('\t');
    if (run.status != 0 || fields.size() < 8) {
        std::printf("%s: the sheet did not fill (status %d)\n", what, run.status);
        return;
    }
    std::printf(
        "%s: %s files in %.1f s, %s unread (need attention); peak memory of the program and "
        "its helpers together %s MiB (program %s MiB, largest helper %s MiB); longest file %s "
        "ms (%s; goal: at most the limit of %lld ms and 1 s); longest main-thread pause %s ms "
        "(goal: at most 50)\n",
        what, fields[0].constData(), run.wallMs / 1e3, fields[1].constData(), fields[6].constData(),
        fields[4].constData(), fields[5].constData(), fields[2].constData(), fields[7].constData(),
        qlonglong(std::chrono::milliseconds(Tools::ContentsTextReader::readingTimeLimit).count()),
        fields[3].constData());
}

// The sheet filled with the plain set by this build and by `other`, whole processes in
// alternating rounds: the same files, the same one reading thread on both sides.
int compareSheetWith(const QString &other)
{
    Corpus corpus;
    writeCorpus(corpus.folder.path(), corpus.pdfs, corpus.scans);
    const QString listFile = writeList(corpus.pdfs + corpus.scans, corpus.folder.path());
    if (listFile.isEmpty())
        return 1;
    const QString self = QCoreApplication::applicationFilePath();
    const auto fill = [&](const QString &program) {
        return Bench::runProcess(program, {u"--sheet"_s, listFile}, true).wallMs;
    };
    const Bench::Pairs pairs = Bench::alternate(
        rounds, [&] { return fill(self); }, [&] { return fill(other); });
    std::printf("sheet, plain set (%d files), this build against %s: %.0f ms against %.0f ms "
                "(median); this / other min / median / max: %s; load %s\n",
                textPdfCount + scanCount, qPrintable(other), Bench::spreadOf(pairs.a).median,
                Bench::spreadOf(pairs.b).median, Bench::spreadText(pairs.ratio()).constData(),
                Bench::loadAverage().constData());
    return 0;
}

// Our reader over the files as a whole process: the worker mode of this program.
int readAll(const QStringList &files, int threads)
{
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    auto fileSystem = Platform::makeLocalFileSystem();
    const auto reader = makeReader(*fileSystem);
    const QList<QString> texts = QtConcurrent::blockingMapped(
        files, [&](const QString &path) { return reader->text(path); });
    qsizetype total = 0;
    for (const QString &text : texts)
        total += text.size();
    return total > 0 ? 0 : 1;
}

// Our reader and the peer programs read the same files the same way: one whole
// process a file, `threads` of them at a time through one xargs, each process on one
// thread (the recognition engine's OpenMP threads held to one on both sides, as our
// recogniser holds them), with the recognition settings of our reader.
void compareWithPeers(const QString &self, const Corpus &corpus, int threads)
{
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    const QString tesseract = QStandardPaths::findExecutable(u"tesseract"_s);
    if (pdftotext.isEmpty() || tesseract.isEmpty()) {
        std::printf("peers: pdftotext or tesseract not installed (poppler-utils, tesseract-ocr);"
                    " no comparison\n");
        return;
    }
    const Bench::LoadSpan load;
    const auto compare = [&](const char *what, const QStringList &files, const QString &peer) {
        const QString list = files.join(QLatin1Char('\n'));
        const auto eachFile = [&](const QString &command) {
            return QStringList{
                u"-c"_s,
                u"printf '%s\\n' \"$1\" | OMP_THREAD_LIMIT=1 xargs -d '\\n' -P \"$2\" -I{} "_s +
                    command + u" >/dev/null 2>&1"_s,
                u"sh"_s, list, QString::number(threads)};
        };
        const QStringList ours = eachFile(u"\"%1\" --read 1 {}"_s.arg(self));
        const QStringList theirs = eachFile(peer);
        const Bench::Pairs pairs = Bench::alternate(
            rounds, [&] { return Bench::runProcess(u"/bin/sh"_s, ours).wallMs; },
            [&] { return Bench::runProcess(u"/bin/sh"_s, theirs).wallMs; });
        std::printf("%s, one process a file, %d at a time: ours %.0f ms, peer %.0f ms "
                    "(median); ours / peer min / median / max: %s   (goal: at most 1.00)\n",
                    what, threads, Bench::spreadOf(pairs.a).median, Bench::spreadOf(pairs.b).median,
                    Bench::spreadText(pairs.ratio()).constData());
    };
    compare("text PDFs (peer: pdftotext -l 2)", corpus.pdfs,
            u"\"%1\" -q -l 2 {} /dev/null"_s.arg(pdftotext));
    compare("scans (peer: tesseract -l jpn+eng, LSTM, automatic layout, 300 dpi)", corpus.scans,
            u"\"%1\" {} stdout -l jpn+eng --oem 1 --psm 3 --dpi 300"_s.arg(tesseract));
    std::printf("%d processor(s) as given; %s\n", Bench::processorsNow(), load.text().constData());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArrayView(argv[1]) == "--sheet") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return printSheetFill(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && QByteArrayView(argv[1]) == "--write-plain") {
        QGuiApplication app(argc, argv);
        QStringList pdfs, scans;
        writeCorpus(QString::fromLocal8Bit(argv[2]), pdfs, scans);
        return 0;
    }
    if (argc == 3 && QByteArrayView(argv[1]) == "--write-hostile") {
        QGuiApplication app(argc, argv);
        QDir().mkpath(QString::fromLocal8Bit(argv[2]));
        return HostileFiles::write(QString::fromLocal8Bit(argv[2])).isEmpty() ? 1 : 0;
    }
    if (argc > 2 && QByteArrayView(argv[1]) == "--read") {
        QCoreApplication app(argc, argv);
        QStringList files;
        for (int i = 3; i < argc; ++i)
            files << QString::fromLocal8Bit(argv[i]);
        return readAll(files, std::max(1, atoi(argv[2])));
    }
    // Each figure shows as soon as it is measured; the rounds with the peers take long.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Bench::startSpawner();
    if (argc == 3 && QByteArrayView(argv[1]) == "--against") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return compareSheetWith(QString::fromLocal8Bit(argv[2]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int threads = QThread::idealThreadCount();
    std::printf("content rename: %d text PDFs, %d scanned pages, %d processors, load %s\n",
                textPdfCount, scanCount, threads, Bench::loadAverage().constData());
    Corpus corpus;
    writeCorpus(corpus.folder.path(), corpus.pdfs, corpus.scans);

    auto fileSystem = Platform::makeLocalFileSystem();
    const auto reader = makeReader(*fileSystem);
    const QList<Tools::FolderCandidate> candidates = Tools::FolderCandidate::collect(
        corpus.folder.path(), 3, *fileSystem, Tools::DestinationMounts::fromSystem());

    // The first pass starts a helper on every thread, which loads the recognition data;
    // it is not counted.
    (void)proposalsPerSecond(corpus.scans.mid(0, threads), *reader, *fileSystem, candidates);
    std::printf("proposals per second, text PDFs (no recognition): %.1f\n",
                proposalsPerSecond(corpus.pdfs, *reader, *fileSystem, candidates));
    std::printf("proposals per second, scanned pages (recognition): %.2f\n",
                proposalsPerSecond(corpus.scans, *reader, *fileSystem, candidates));
    // In a folder of its own, so that the sheet's destination root is the temporary
    // folder and not the whole of /tmp.
    QTemporaryDir hostile;
    QDir(hostile.path()).mkpath(u"Inbox"_s);
    const QStringList hostileFiles = HostileFiles::write(hostile.filePath(u"Inbox"_s));
    const QString self = QCoreApplication::applicationFilePath();
    reportSheetFill("sheet, plain set", self, corpus.pdfs + corpus.scans, corpus.folder.path());
    reportSheetFill("sheet, hostile set", self, hostileFiles, hostile.path());
    std::printf("load average after the sheets: %s\n", Bench::loadAverage().constData());
    compareWithPeers(self, corpus, threads);
    return 0;
}
