// The clipboard forms of copied and cut files that other file managers write.

#include "browser/file_clipboard.h"

#include "testsupport/test_main.h"

#include <QMimeData>
#include <QTest>

using namespace Browser;

namespace {

// Data in this format is a verb line ("copy" or "cut") and then one encoded URL per line, as the
// rows below build it.
const QString gnome = QStringLiteral("x-special/gnome-copied-files");
// Set to "1" beside a URI list, this format marks the listed files as cut; it carries no URLs of
// its own.
const QString kdeCut = QStringLiteral("application/x-kde-cutselection");
// The space in the name is percent-encoded by toEncoded(), so a row passes only if the reader
// turns the encoded line back into this same QUrl.
const QUrl copiedFile = QUrl::fromLocalFile(QStringLiteral("/home/u/a b.txt"));

} // namespace

class TestFileClipboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsOtherFileManagers_data()
    {
        // An empty format sets no data of its own, and withUriList adds a standard URI list of
        // copiedFile; urls and cut are what the reader must report.
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("withUriList");
        QTest::addColumn<int>("urls");
        QTest::addColumn<bool>("cut");
        // Appended to a verb, this gives the verb, a line feed and the encoded file URL.
        const QByteArray line = '\n' + copiedFile.toEncoded();
        QTest::newRow("gnome copy") << gnome.toLatin1() << "copy" + line << false << 1 << false;
        QTest::newRow("gnome cut") << gnome.toLatin1() << "cut" + line << false << 1 << true;
        // When a URI list sits beside the verb form, the verb still decides cut and the same file
        // is counted once.
        QTest::newRow("gnome cut beside a uri list")
            << gnome.toLatin1() << "cut" + line << true << 1 << true;
        // A bare verb with no file lines still reads as cut, with no URLs.
        QTest::newRow("gnome cut, no files")
            << gnome.toLatin1() << QByteArray("cut") << false << 0 << true;
        // With a verb other than copy or cut, the format yields no files at all and is not read as
        // a copy.
        QTest::newRow("unknown verb") << gnome.toLatin1() << "move" + line << false << 0 << false;
        QTest::newRow("kde cut mark") << kdeCut.toLatin1() << QByteArray("1") << true << 1 << true;
        // The empty format skips setData, so only the plain URI list is present, which reads as a
        // copy.
        QTest::newRow("uri list alone") << QByteArray() << QByteArray() << true << 1 << false;
        // A raw URI list with a "#" comment line and CRLF endings must skip the comment and still
        // give exactly one URL.
        QTest::newRow("uri list with a comment line")
            << QByteArray("text/uri-list") << "# copied files\r\n" + copiedFile.toEncoded() + "\r\n"
            << false << 1 << false;
    }
    void readsOtherFileManagers()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, data);
        QFETCH(bool, withUriList);
        QFETCH(int, urls);
        QFETCH(bool, cut);
        QMimeData mime;
        if (!format.isEmpty())
            mime.setData(QString::fromLatin1(format), data);
        if (withUriList)
            mime.setUrls({copiedFile});
        QCOMPARE(FileClipboard::fileUrls(&mime).size(), urls);
        // first() is compared only when a URL is expected, because an empty list has no first
        // element.
        if (urls > 0)
            QCOMPARE(FileClipboard::fileUrls(&mime).first(), copiedFile);
        QCOMPARE(FileClipboard::isCut(&mime), cut);
    }

    // What this program writes is a copy in both forms.
    void writesACopy()
    {
        // A round trip: what contents() writes must read back as the one URL and must not read as
        // cut.
        const auto mime = FileClipboard::contents({copiedFile});
        QCOMPARE(FileClipboard::fileUrls(mime.get()), QList<QUrl>{copiedFile});
        QVERIFY(!FileClipboard::isCut(mime.get()));
    }

    // A paste takes the local paths of a list that is all files, and nothing else.
    void pastesOnlyALocalFileList()
    {
        QMimeData files;
        files.setUrls({copiedFile});
        QCOMPARE(FileClipboard::localPaths(FileClipboard::fileUrls(&files)),
                 QStringList{copiedFile.toLocalFile()});
        QMimeData mixed;
        // A single non-file URL empties the whole result rather than being dropped from it.
        mixed.setUrls({copiedFile, QUrl(QStringLiteral("https://example.org/x"))});
        QVERIFY(FileClipboard::fileUrls(&mixed).isEmpty());
        // A file URL with a host and a relative file URL also empty the whole list.
        for (const QString &elsewhere : {QStringLiteral("file://elsewhere.example/etc/passwd"),
                                         QStringLiteral("file:a.txt")}) {
            QMimeData other;
            other.setUrls({copiedFile, QUrl(elsewhere)});
            QVERIFY(FileClipboard::fileUrls(&other).isEmpty());
        }
        // Plain text that names a local path is not a file list.
        QMimeData text;
        text.setText(copiedFile.toLocalFile());
        QVERIFY(FileClipboard::fileUrls(&text).isEmpty());
    }
};

VEL_TEST_MAIN_CORE(TestFileClipboard)
#include "test_file_clipboard.moc"
