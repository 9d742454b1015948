/*
 * Drives the quick-look preview through real widgets. Each test builds a presenter with
 * makeQuickLook from a file system, a runner, a link opener and an icon lookup, shows an item from
 * a temporary tree, then finds the preview as the top-level widget named "quickLookWindow" and
 * checks what it shows. Because runNow runs the presenter's work and its completion at once, each
 * check can follow show() directly. Apart from showFocused waiting for focus, only the long-page
 * test waits, for the rest of its page.
 */
#include "commands/quick_look.h"
#include "platform/fake_workspace.h"
#include "platform/file_system.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

using namespace Commands;
using namespace Qt::StringLiterals;

namespace {

// Ignores the context object and runs the work, then its completion, on the calling thread, so
// whatever the presenter hands off is finished when the call returns.
void runNow(QObject *, std::function<void()> work, std::function<void()> done)
{
    work();
    done();
}

// Searches every top-level widget by object name and gives null when no preview window has been
// made yet.
QWidget *previewWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == u"quickLookWindow")
            return top;
    return nullptr;
}

// Shows the list with its first row current and the keyboard focus in it, as the file
// list is when the preview is asked for.
bool showFocused(QListWidget &list, const QStringList &rows)
{
    list.addItems(rows);
    list.setCurrentRow(0);
    list.show();
    list.activateWindow();
    list.setFocus();
    // Focus arrives only once the window system activates the window, so this polls for it and
    // returns false if it never comes; callers fail the test then, rather than sending keys to an
    // unfocused list.
    return TestSupport::waitFor([&list] { return list.hasFocus(); });
}

} // namespace

class TestUiQuickLookWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void markdownShowsAsARenderedPageUnderItsName();
    void spaceClosesAndArrowsMoveTheListThatAsked();
    void thePageLoadsNothingAndOpensOnlyWebLinks();
    void aLongPageShowsItsFirstScreenThenAllOfIt();
    void aNarrowWindowsPreviewStaysOnTheScreen();
    void aCardShowsTheDesktopsIconByNameAndKind_data();
    void aCardShowsTheDesktopsIconByNameAndKind();
};

void TestUiQuickLookWindow::markdownShowsAsARenderedPageUnderItsName()
{
    TestSupport::TempTree tree;
    const auto fileSystem = Platform::makeLocalFileSystem();
    auto presenter = makeQuickLook({fileSystem.get(), &runNow, {}, {}});
    // A heading and a fenced code block. The page must show the heading's text without its "#"
    // marker, and the block's contents, which only a rendered page does.
    presenter->show(tree.file(QStringLiteral("notes.md"), "# Plans\n\n```\ncode\n```\n"));
    QWidget *window = previewWindow();
    QVERIFY(window && window->isVisible());
    // The title is the file's name alone, not its path in the temporary tree.
    QCOMPARE(window->windowTitle(), QStringLiteral("notes.md"));
    auto *page = window->findChild<QTextBrowser *>();
    QVERIFY(page && page->isVisible());
    QVERIFY(page->toPlainText().contains(QStringLiteral("Plans")));
    QVERIFY(page->toPlainText().contains(QStringLiteral("code")));
    QVERIFY(!page->toPlainText().contains(QStringLiteral("# Plans")));
}

void TestUiQuickLookWindow::spaceClosesAndArrowsMoveTheListThatAsked()
{
    TestSupport::TempTree tree;
    const auto fileSystem = Platform::makeLocalFileSystem();
    QListWidget list;
    // The list is shown and focused before the presenter exists; later the test expects keys sent
    // to the preview to move this list.
    QVERIFY(showFocused(list, {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    auto presenter = makeQuickLook({fileSystem.get(), &runNow, {}, {}});
    presenter->show(tree.file(QStringLiteral("a.txt"), "a"));
    QVERIFY(presenter->isPanelVisible());
    QWidget *window = previewWindow();
    QVERIFY(window);

    // The key goes to the preview window, yet the list's current row must move from 0 to 1 while
    // the preview stays open.
    QTest::keyClick(window, Qt::Key_Down);
    QCOMPARE(list.currentRow(), 1);
    QVERIFY(presenter->isPanelVisible());
    // Space closes the preview and leaves it with no url.
    QTest::keyClick(window, Qt::Key_Space);
    QVERIFY(!presenter->isPanelVisible());
    QVERIFY(!presenter->url());
}

void TestUiQuickLookWindow::thePageLoadsNothingAndOpensOnlyWebLinks()
{
    QList<QUrl> opened;
    // With no file system, preparePanel only builds the window; the opener records each URL the
    // page passes on.
    auto presenter =
        makeQuickLook({nullptr, &runNow, [&](const QUrl &url) { opened.append(url); }, {}});
    presenter->preparePanel();
    auto *page = previewWindow()->findChild<QTextBrowser *>();
    QVERIFY(page);
    // A picture on the disk that the page names is not read.
    TestSupport::TempTree tree;
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = tree.path(QStringLiteral("red.png"));
    QVERIFY(red.save(picture));
    const QUrl source = QUrl::fromLocalFile(picture);
    page->setHtml(u"<p>x</p><img src=\""_s + source.toString() + u"\">"_s);
    // Drawing the page asks for its pictures.
    previewWindow()->show();
    // Grabbing the viewport paints the page offscreen, which makes the document ask for its image.
    page->viewport()->grab();
    const QVariant loaded = page->document()->resource(QTextDocument::ImageResource, source);
    // The resource must be empty in every form it could take (bytes, image, pixmap); on failure
    // its type name is printed.
    QVERIFY2(loaded.toByteArray().isEmpty() && qvariant_cast<QImage>(loaded).isNull() &&
                 qvariant_cast<QPixmap>(loaded).isNull(),
             loaded.typeName());
    QVERIFY(page->loadResource(QTextDocument::StyleSheetResource,
                               QUrl(QStringLiteral("https://example.org/a.css")))
                .toByteArray()
                .isEmpty());
    // The file link must be dropped, so opened ends with exactly the one https URL.
    Q_EMIT page->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    Q_EMIT page->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
}

void TestUiQuickLookWindow::aLongPageShowsItsFirstScreenThenAllOfIt()
{
    TestSupport::TempTree tree;
    const auto fileSystem = Platform::makeLocalFileSystem();
    QByteArray markdown;
    // About 36 bytes per paragraph makes several thousand paragraphs, well past paragraph 1000.
    for (int i = 0; markdown.size() < 200 * 1024; ++i)
        markdown += "Paragraph " + QByteArray::number(i) + " of a long document.\n\n";
    auto presenter = makeQuickLook({fileSystem.get(), &runNow, {}, {}});
    presenter->show(tree.file(QStringLiteral("long.md"), markdown));
    auto *page = previewWindow()->findChild<QTextBrowser *>();
    QVERIFY(page && page->isVisible());
    // Right after show() only the first screen's worth is set. The trailing space keeps "Paragraph
    // 1000 " from matching a longer number with the same leading digits.
    QVERIFY(page->toPlainText().startsWith(u"Paragraph 0 "_s));
    QVERIFY(!page->toPlainText().contains(u"Paragraph 1000 "_s));
    // Once that is painted, the rest of what the window shows of the page follows.
    VEL_TRY_VERIFY(page->toPlainText().contains(u"Paragraph 1000 "_s));
    // Even the fuller text is not the whole 200 KiB: it ends with the notice and still begins at
    // paragraph 0.
    QVERIFY(page->toPlainText().endsWith(u"(A long document: only its beginning is shown.)"_s));
    QVERIFY(page->toPlainText().startsWith(u"Paragraph 0 "_s));
}

// The preview opens over the middle of the window that asked, but never partly off the
// screen: a narrow window at the screen's edge would otherwise put its left half there.
void TestUiQuickLookWindow::aNarrowWindowsPreviewStaysOnTheScreen()
{
    TestSupport::TempTree tree;
    const auto fileSystem = Platform::makeLocalFileSystem();
    QListWidget list;
    list.resize(300, 400);
    // A list 300 pixels wide at x 0; centring a wider preview over it would put the preview's left
    // part at negative x.
    list.move(0, 50);
    QVERIFY(showFocused(list, {QStringLiteral("a.txt")}));

    auto presenter = makeQuickLook({fileSystem.get(), &runNow, {}, {}});
    presenter->show(tree.file(QStringLiteral("a.txt"), "a"));
    QWidget *window = previewWindow();
    QVERIFY(window && window->isVisible());
    const QRect screen = list.screen()->availableGeometry();
    // frameGeometry includes the window's frame, and the available geometry leaves out the
    // desktop's panels, so the whole decorated preview must fit in what is left.
    QVERIFY(screen.contains(window->frameGeometry()));
    presenter->close();
}

void TestUiQuickLookWindow::aCardShowsTheDesktopsIconByNameAndKind_data()
{
    QTest::addColumn<bool>("isFolder");
    QTest::newRow("a file of no kind shown otherwise") << false;
    QTest::newRow("a folder") << true;
}

// The item was read on a worker; the card's icon comes from the desktop by what the
// worker found, not from a second look at the item on the main thread, which a mount
// that hangs would hold.
void TestUiQuickLookWindow::aCardShowsTheDesktopsIconByNameAndKind()
{
    QFETCH(bool, isFolder);
    TestSupport::TempTree tree;
    // Either a folder or a 64-byte file whose every byte is 1.
    const QString path = isFolder ? tree.folder(QStringLiteral("things"))
                                  : tree.file(QStringLiteral("data.bin"), QByteArray(64, '\1'));
    const auto fileSystem = Platform::makeLocalFileSystem();
    Platform::FakeWorkspace workspace;
    // The icon lookup gets the item and the folder flag the worker found; the fake workspace
    // counts each request.
    auto presenter = makeQuickLook(
        {fileSystem.get(), &runNow, {}, [&workspace](const QString &item, bool folder) {
             return workspace.iconFor(item, folder);
         }});
    presenter->show(path);
    QWidget *window = previewWindow();
    QVERIFY(window);
    // Exactly one request: the card asks the desktop once.
    QCOMPARE(workspace.iconRequests(), 1);
    QImage icon;
    // Keeps the pixmap of the last label that has one.
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (!label->pixmap().isNull())
            icon = label->pixmap().toImage();
    QVERIFY(!icon.isNull());
    // The centre pixel tells which icon the fake returned: (40, 120, 200) for a folder, (200, 200,
    // 200) for a file.
    QCOMPARE(icon.pixelColor(icon.rect().center()),
             isFolder ? QColor(40, 120, 200) : QColor(200, 200, 200));
}

// The moc include below supplies the meta-object code for the Q_OBJECT class declared in this
// source file.
VEL_TEST_MAIN(TestUiQuickLookWindow)
#include "test_ui_quick_look_window.moc"
