/*
 * Checks how loadPreviewContent sorts an item from a temporary tree into a preview kind (text,
 * picture, rendered page or card) and which fields it fills for that kind. It also checks that
 * long text and long pages are cut at previewTextBytes and previewPageBytes, and that
 * isOpenablePreviewLink lets only web and mail links open. The data rows mark special items with
 * the name prefixes "fifo:" and "folder:". The test function strips these prefixes before it makes
 * a named pipe or a folder. Each test builds its own TempTree and local file system, so no test
 * sees another's files.
 */
#include "commands/quick_look_content.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <sys/stat.h>

#include <cstdio>

using namespace Commands;
using Kind = PreviewContent::Kind;

namespace {

// Encodes a solid red image of the given size as real PNG bytes in memory, so the picture row's
// expected 40x30 can only pass if the loader actually decodes the image.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestQuickLookContent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachItemShowsWhatItCanBeReadAs_data();
    void eachItemShowsWhatItCanBeReadAs();
    void longTextIsCutAtTheCap();
    void longPageShowsItsStartCutBetweenBlocks();
    void onlyWebAndMailLinksOpen_data();
    void onlyWebAndMailLinksOpen();
};

void TestQuickLookContent::eachItemShowsWhatItCanBeReadAs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("renderedPage");
    // The expected kind is carried as an int and is compared with int(shown.kind).
    QTest::addColumn<int>("kind");
    QTest::newRow("text") << "a.txt" << QByteArray("hello\n") << false << int(Kind::Text);
    QTest::newRow("source code") << "main.cpp" << QByteArray("int main() {}\n") << false
                                 << int(Kind::Text);
    // A single NUL byte is enough to stop the content counting as text, even under a .txt name.
    QTest::newRow("text with a NUL")
        << "odd.txt" << QByteArray("a\0b", 3) << false << int(Kind::Card);
    QTest::newRow("picture") << "red.png" << pngOf({40, 30}) << false << int(Kind::Picture);
    QTest::newRow("damaged picture")
        << "bad.png" << QByteArray("not a png") << false << int(Kind::Card);
    QTest::newRow("unknown data") << "blob.bin" << QByteArray("\x01\x02") << false
                                  << int(Kind::Card);
    QTest::newRow("rendered page")
        << "notes.html" << QByteArray("<h1>Plans</h1>") << true << int(Kind::Page);
    // A pipe gets a card whatever its name's ending suggests, and no content is written to it.
    QTest::newRow("FIFO named notes.txt")
        << "fifo:notes.txt" << QByteArray() << false << int(Kind::Card);
    QTest::newRow("FIFO named red.png")
        << "fifo:red.png" << QByteArray() << false << int(Kind::Card);
    QTest::newRow("folder") << "folder:docs" << QByteArray() << false << int(Kind::Card);
    // Beside a FIFO whose name holds a real U+FFFD, which is what the name shows as.
    QTest::newRow("text named with a byte that is not UTF-8")
        << Platform::PathCodec::decode("bad\xff.txt") << QByteArray("hello\n") << false
        << int(Kind::Text);
}

void TestQuickLookContent::eachItemShowsWhatItCanBeReadAs()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, renderedPage);
    QFETCH(int, kind);
    TestSupport::TempTree tree;
    const auto fileSystem = Platform::makeLocalFileSystem();
    QString path;
    // The 5 is the length of "fifo:", and the 7 on the folder branch is the length of "folder:".
    if (name.startsWith(u"fifo:")) {
        name = name.mid(5);
        path = tree.path(name);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (name.startsWith(u"folder:")) {
        name = name.mid(7);
        path = tree.folder(name);
    } else if (Platform::PathCodec::hasUndecodableBytes(name)) {
        path = tree.root() + u'/' + name;
        const QByteArray twin = Platform::PathCodec::encode(path).replace('\xff', "\xef\xbf\xbd");
        QCOMPARE(::mkfifo(twin.constData(), 0600), 0);
        QFile file(tree.path(QStringLiteral("staged")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        QCOMPARE(::rename(QFile::encodeName(file.fileName()).constData(),
                          Platform::PathCodec::encode(path).constData()),
                 0);
    } else {
        path = tree.file(name, content);
    }

    // The item is given as its path, its display name and its rendered-page flag.
    const PreviewContent shown = loadPreviewContent(*fileSystem, {path, name, renderedPage}, 100);
    QCOMPARE(int(shown.kind), kind);
    // The name is compared after any prefix is stripped, so shown.name must be the plain name.
    QCOMPARE(shown.name, name);
    if (shown.kind == Kind::Picture)
        QCOMPARE(shown.picture.size(), QSize(40, 30));
    if (shown.kind == Kind::Text)
        QCOMPARE(shown.text.toUtf8(), content);
    if (shown.kind == Kind::Page)
        QCOMPARE(shown.html.toUtf8(), content);
    // These two checks belong to single rows: the folder row must set isFolder, and the two-byte
    // blob must report size 2.
    if (name == u"docs")
        QVERIFY(shown.isFolder);
    if (name == u"blob.bin")
        QCOMPARE(shown.size, std::optional<qint64>(2));
}

void TestQuickLookContent::longTextIsCutAtTheCap()
{
    TestSupport::TempTree tree;
    const auto fileSystem = Platform::makeLocalFileSystem();
    // A two-byte character straddles the cap: no half of it is shown.
    QByteArray text(previewTextBytes - 1, 'a');
    text.append("\xc3\xa9 and more");
    const QString path = tree.file(QStringLiteral("long.txt"), text);
    const PreviewContent shown =
        loadPreviewContent(*fileSystem, {path, QStringLiteral("long.txt"), false}, 100);
    QCOMPARE(shown.kind, Kind::Text);
    QVERIFY(shown.truncated);
    QCOMPARE(shown.text, QString(previewTextBytes - 1, u'a'));
}

void TestQuickLookContent::longPageShowsItsStartCutBetweenBlocks()
{
    TestSupport::TempTree tree;
    const auto fileSystem = Platform::makeLocalFileSystem();
    QByteArray html;
    // The page is made at least three times previewPageBytes from identical paragraphs, so it must
    // be cut. Ending on "</p>" shows the cut falls after a whole block, not inside a tag.
    while (html.size() < 3 * previewPageBytes)
        html += "<p>A paragraph of the page.</p>\n";
    const QString path = tree.file(QStringLiteral("long.html"), html);
    const PreviewContent shown =
        loadPreviewContent(*fileSystem, {path, QStringLiteral("long.md"), true}, 100);
    QCOMPARE(shown.kind, Kind::Page);
    QVERIFY(shown.truncated);
    QVERIFY(shown.html.size() <= previewPageBytes);
    QVERIFY(shown.html.endsWith(u"</p>"));
}

void TestQuickLookContent::onlyWebAndMailLinksOpen_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.org/a" << true;
    QTest::newRow("http") << "http://example.org/" << true;
    QTest::newRow("mail") << "mailto:someone@example.org" << true;
    // The scheme is matched without regard to case.
    QTest::newRow("upper-case scheme") << "HTTPS://example.org/" << true;
    // File, script, relative and custom-scheme links are all refused.
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("relative") << "other.md" << false;
    QTest::newRow("custom handler") << "obsidian://open?vault=x" << false;
}

void TestQuickLookContent::onlyWebAndMailLinksOpen()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    QCOMPARE(isOpenablePreviewLink(QUrl(link)), opens);
}

VEL_TEST_MAIN(TestQuickLookContent)
#include "test_quick_look_content.moc"
