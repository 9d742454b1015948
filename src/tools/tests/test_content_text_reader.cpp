// The contents reader: which files it reads and how, that it never reads what is not a
// regular file of a sane size, and that the helper process that reads PDFs and pictures
// is killed when a file's time is up and is believed only when its answer is whole.

#include "tools/content_text_reader.h"

#include "content_fixture_files.h"
#include "content_helper_scripts.h"

#include "platform/file_system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Tools::ContentsTextReader;

namespace {

// The reader with the real helper, where the build put it.
struct Reader
{
    std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    ContentsTextReader reader{{*fileSystem, QStringLiteral(VELMORA_READ_CONTENTS)}};
};

} // namespace

class TestContentTextReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void extensionsChooseTheReader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text as UTF-8")
            << u"a.txt"_s << "請求書\n2024/1/5"_ba << u"請求書\n2024/1/5"_s;
        QTest::newRow("extension in upper case") << u"notes.MD"_s << "# Title"_ba << u"# Title"_s;
        QTest::newRow("Shift-JIS log is not UTF-8")
            << u"x.log"_s << "\x90\xbf\x8b\x81\x8f\x91"_ba << QString();
        QTest::newRow("word processor file") << u"x.docx"_s << "PK\x03\x04"_ba << QString();
        QTest::newRow("no extension") << u"README"_s << "text"_ba << QString();
        QTest::newRow("image that is no image") << u"x.png"_s << "not a picture"_ba << QString();
        QTest::newRow("PDF that is no PDF") << u"x.pdf"_s << "not a document"_ba << QString();
    }
    void extensionsChooseTheReader()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        TestSupport::TempTree tree;
        Reader r;
        QCOMPARE(r.reader.text(tree.file(name, content)), expected);
    }

    void readableFiles()
    {
        for (const QString &name : {u"Scan.PDF"_s, u"a.heic"_s, u"b.yaml"_s, u"c.JPEG"_s})
            QVERIFY2(ContentsTextReader::isReadable(u"/x/"_s + name), qPrintable(name));
        for (const QString &name : {u"a.docx"_s, u"pdf"_s, u"b.webp"_s, u".pdf.zip"_s})
            QVERIFY2(!ContentsTextReader::isReadable(u"/x/"_s + name), qPrintable(name));
    }

    // The real helper reads a picture, a scan and a PDF's text layer, Japanese and English
    // (a file named in upper case too), top to bottom.
    void helperReadsPicturesAndPdfs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("picture") << u"page.png"_s;
        QTest::newRow("scanned PDF") << u"Scan.PDF"_s;
        QTest::newRow("PDF with a text layer") << u"text.pdf"_s;
    }
    void helperReadsPicturesAndPdfs()
    {
        QFETCH(QString, name);
        TestSupport::TempTree tree;
        const QString path = tree.path(name);
        const QStringList lines = {u"請求書"_s, u"2024年4月1日"_s, u"Invoice for March"_s};
        if (name.endsWith(u".png"_s))
            QVERIFY(ContentFixture::printedText(lines).save(path));
        else if (name == u"Scan.PDF"_s)
            ContentFixture::writeScannedPdf(path, ContentFixture::printedText(lines));
        else
            ContentFixture::writeTextPdf(path, {lines.join(u'\n') + u"\nof the long document"_s});
        Reader r;
        const QString text = r.reader.text(path);
        QVERIFY2(text.contains(u"Invoice for March"_s), qPrintable(text));
        QVERIFY2(text.contains(u"2024"_s), qPrintable(text));
        QVERIFY2(text.indexOf(u"2024"_s) < text.indexOf(u"Invoice"_s), qPrintable(text));
    }

    // Without the recognition's language data a picture gives no text and says why; a
    // PDF's text layer is still read.
    void missingRecognitionDataIsTold()
    {
        TestSupport::TempTree tree;
        const QString picture = tree.path(u"page.png"_s);
        QVERIFY(ContentFixture::printedText({u"Invoice for March"_s}).save(picture));
        const QString pdf = tree.path(u"text.pdf"_s);
        ContentFixture::writeTextPdf(pdf, {u"Invoice for March\nof the long document"_s});
        const QString noData = tree.path(u"no-data"_s);
        QVERIFY(QDir().mkpath(noData));
        // A helper of its own (under another name), started looking for the data in an
        // empty folder.
        const QString helper = tree.path(u"velmora-read-contents"_s);
        QVERIFY(QFile::link(QStringLiteral(VELMORA_READ_CONTENTS), helper));
        const QByteArray before = qgetenv("TESSDATA_PREFIX");
        const auto restore = qScopeGuard([&] {
            if (before.isNull())
                qunsetenv("TESSDATA_PREFIX");
            else
                qputenv("TESSDATA_PREFIX", before);
        });
        qputenv("TESSDATA_PREFIX", QFile::encodeName(noData + u'/'));
        auto fileSystem = Platform::makeLocalFileSystem();
        const ContentsTextReader reader({*fileSystem, helper});
        QCOMPARE(reader.read(picture), (ContentsTextReader::Reading{QString(), true}));
        const ContentsTextReader::Reading layer = reader.read(pdf);
        QVERIFY2(layer.text.contains(u"Invoice for March"_s), qPrintable(layer.text));
        QVERIFY(!layer.recognitionMissing);
    }

    // The helper is used only where the program's parts are found, and only when it is an
    // executable file there.
    void helperIsFoundFromTheProgramsPlace_data()
    {
        QTest::addColumn<QStringList>("executables");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("found");
        const QString part = u"lib/velmora/velmora-read-contents"_s;
        QTest::newRow("an executable file") << QStringList{part} << QStringList() << part;
        QTest::newRow("not executable") << QStringList() << QStringList{part} << QString();
        QTest::newRow("nowhere") << QStringList() << QStringList() << QString();
    }
    void helperIsFoundFromTheProgramsPlace()
    {
        QFETCH(QStringList, executables);
        QFETCH(QStringList, others);
        QFETCH(QString, found);
        TestSupport::TempTree tree;
        tree.folder(u"lib/velmora"_s);
        for (const QString &name : executables)
            TestSupport::executableScript(tree, name, "#!/bin/sh\n");
        for (const QString &name : others)
            tree.file(name, "#!/bin/sh\n");
        QCOMPARE(ContentsTextReader::findHelper(tree.path(u"lib/velmora/velmora-read-contents"_s)),
                 found.isEmpty() ? QString() : tree.path(found));
    }

    // A file whose reading passes the time limit gives nothing, whatever it had given by
    // then: it is taken for unreadable.
    void fileReadPastTheLimitGivesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("text file, read here") << u"a.txt"_s;
        QTest::newRow("PDF, read by the helper") << u"a.pdf"_s;
    }
    void fileReadPastTheLimitGivesNothing()
    {
        QFETCH(QString, name);
        TestSupport::TempTree tree;
        const QString path = tree.file(name, "Invoice\n2024/1/5");
        const QString helper = ContentHelperScripts::write(tree, ContentHelperScripts::answering);
        TestSupport::FakeClock clock;
        auto fileSystem = Platform::makeLocalFileSystem();
        const ContentsTextReader reader({*fileSystem, helper, [&] { return clock.now(); }});
        QVERIFY(!reader.text(path).isEmpty());
        // Time passes the limit with the first look at the clock after the start.
        int looks = 0;
        const ContentsTextReader late({*fileSystem, helper, [&] {
                                           if (looks++ == 1)
                                               clock.advance(ContentsTextReader::readingTimeLimit);
                                           return clock.now();
                                       }});
        QCOMPARE(late.text(path), QString());
    }

    // A helper that never answers (as the recognition engine over a page of noise, which
    // it searches for minutes before it reads a line) is killed when the file's time is
    // up, with what it started, and the file reads as nothing.
    void helperThatNeverAnswersIsKilledAtTheLimit()
    {
        TestSupport::TempTree tree;
        const QString path = tree.file(u"noise.png"_s, "picture");
        const QString pids = tree.path(u"pids"_s);
        const QString helper =
            ContentHelperScripts::write(tree, ContentHelperScripts::neverAnswering(pids));
        TestSupport::FakeClock clock;
        bool started = false;
        auto fileSystem = Platform::makeLocalFileSystem();
        const ContentsTextReader reader({*fileSystem, helper, [&] {
                                             // The limit passes once the helper runs.
                                             if (!started && QFile::exists(pids)) {
                                                 started = true;
                                                 clock.advance(
                                                     ContentsTextReader::readingTimeLimit);
                                             }
                                             return clock.now();
                                         }});
        QCOMPARE(reader.text(path), QString());
        QVERIFY(started);
        const QList<qint64> processes = ContentHelperScripts::pidsIn(pids);
        QCOMPARE(processes.size(), 2);
        for (const qint64 pid : processes)
            VEL_TRY_VERIFY2(!TestSupport::isProcessRunning(pid), qPrintable(QString::number(pid)));
    }

    // A helper that a hostile file crashed or fooled gives nothing: only an answer that
    // is whole and well formed is believed.
    void unsoundAnswersGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole answer") << ContentHelperScripts::answering << u"hello"_s;
        QTest::newRow("ends without answering") << "exit 0\n"_ba << QString();
        QTest::newRow("crashes while answering")
            << "printf 'VRC1\\000\\000\\000\\005he'\nkill -SEGV $$\n"_ba << QString();
        QTest::newRow("garbage") << "printf 'garbage!'\n"_ba << QString();
        QTest::newRow("answer cut short")
            << "printf 'VRC1\\000\\000\\000\\050hello'\n"_ba << QString();
        QTest::newRow("more than it declares")
            << "printf 'VRC1\\000\\000\\000\\002hello'\n"_ba << QString();
        QTest::newRow("not UTF-8")
            << "printf 'VRC1\\000\\000\\000\\002\\377\\376'\n"_ba << QString();
        QTest::newRow("declares more than is kept")
            << "printf 'VRC1\\001\\000\\000\\000'\nhead -c 16777216 /dev/zero\n"_ba << QString();
        QTest::newRow("writes without end") << "yes\n"_ba << QString();
    }
    void unsoundAnswersGiveNothing()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, expected);
        TestSupport::TempTree tree;
        const QString path = tree.file(u"a.pdf"_s, "%PDF-1.4\n");
        auto fileSystem = Platform::makeLocalFileSystem();
        const ContentsTextReader reader({*fileSystem, ContentHelperScripts::write(tree, script)});
        QCOMPARE(reader.text(path), expected);
    }

    // One helper reads file after file, each handed over open with its extension, until a
    // reading goes wrong: a killed helper is never asked again, a new one reads the next
    // file.
    void oneHelperReadsFileAfterFile()
    {
        TestSupport::TempTree tree;
        const QString helper =
            ContentHelperScripts::writePython(tree, ContentHelperScripts::echoing);
        TestSupport::FakeClock clock;
        bool late = false;
        auto fileSystem = Platform::makeLocalFileSystem();
        const ContentsTextReader reader({*fileSystem, helper, [&] {
                                             if (late)
                                                 clock.advance(1h);
                                             return clock.now();
                                         }});
        const QString first = reader.text(tree.file(u"a.PNG"_s, "first picture"));
        const QStringList fields = first.split(u' ');
        QCOMPARE(fields.mid(1), (QStringList{u"png"_s, u"first"_s, u"picture"_s}));
        const QString pid = fields[0];
        QCOMPARE(reader.text(tree.file(u"b.pdf"_s, "second")), pid + u" pdf second"_s);
        late = true;
        QCOMPARE(reader.text(tree.path(u"b.pdf"_s)), QString());
        VEL_TRY_VERIFY(!TestSupport::isProcessRunning(pid.toLongLong()));
        late = false;
        const QString third = reader.text(tree.path(u"b.pdf"_s));
        QVERIFY2(third.endsWith(u" pdf second"_s), qPrintable(third));
        QVERIFY(!third.startsWith(pid + u' '));
    }

    // A FIFO named like a text file is never opened (opening it would wait for a
    // writer for ever), and a file above 64 MiB reads as empty.
    void onlyRegularFilesOfSaneSize()
    {
        TestSupport::TempTree tree;
        const QString fifo = tree.path(u"pipe.txt"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString fifoPdf = tree.path(u"pipe.pdf"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifoPdf).constData(), 0600), 0);
        const QString big = tree.file(u"big.txt"_s, "x");
        QVERIFY(QFile::resize(big, 64 * 1024 * 1024 + 1));
        const QString bigPdf = tree.file(u"big.pdf"_s, "%PDF-1.4\n");
        QVERIFY(QFile::resize(bigPdf, 64 * 1024 * 1024 + 1));
        const QString fine = tree.file(u"fine.txt"_s, "fine");
        Reader r;
        QCOMPARE(r.reader.text(fifo), QString());
        QCOMPARE(r.reader.text(fifoPdf), QString());
        QCOMPARE(r.reader.text(big), QString());
        QCOMPARE(r.reader.text(bigPdf), QString());
        QCOMPARE(r.reader.text(tree.symlink(u"link.txt"_s, fine)), u"fine"_s);
        QCOMPARE(r.reader.text(tree.path(u"missing.txt"_s)), QString());
    }

    // A long text gives only its beginning, where the date and the title are looked for:
    // a text file of tens of megabytes must not become gigabytes of search. The cut falls
    // between characters, even when the read stops inside one's bytes.
    void longTextGivesItsBeginning_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("ASCII") << u"2024/1/5 Invoice\n"_s;
        QTest::newRow("Japanese, three bytes a character") << u"令和6年 請求書\n"_s;
        QTest::newRow("four bytes a character") << u"\U0001F4C4 文書\n"_s;
    }
    void longTextGivesItsBeginning()
    {
        QFETCH(QString, unit);
        TestSupport::TempTree tree;
        const QString whole = unit.repeated(2 * ContentsTextReader::longestText / unit.size() + 7);
        Reader r;
        const QString text = r.reader.text(tree.file(u"long.log"_s, whole.toUtf8()));
        QVERIFY(text.size() <= ContentsTextReader::longestText);
        QVERIFY(text.size() > ContentsTextReader::longestText - 2);
        QVERIFY(whole.startsWith(text));
        QVERIFY(!text.back().isHighSurrogate());
    }
};

VEL_TEST_MAIN(TestContentTextReader)
#include "test_content_text_reader.moc"
