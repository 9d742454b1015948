#include "terminal/ui/bell_terminal_view.h"

#include "platform/fake_pseudo_terminal.h"
#include "platform/fake_sound.h"
#include "platform/path_codec.h"
#include "terminal/shell_session.h"

#include "testsupport/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QWheelEvent>

using namespace Terminal;
using namespace Qt::StringLiterals;

namespace {

struct ViewFixture
{
    Platform::FakePseudoTerminal *terminal = new Platform::FakePseudoTerminal;
    ShellSession session{std::unique_ptr<Platform::PseudoTerminal>(terminal), 30, 4};
    Platform::FakeSound sound;
    Ui::BellTerminalView view{session, sound};

    ViewFixture()
    {
        (void)session.start({});
        view.resize(300, 100);
        view.show();
    }

    // Through the window, as a real drag arrives: the drop goes to the widget that
    // took the drag when it entered. What the source hears; nothing when refused.
    Qt::DropAction drop(const QList<QUrl> &urls, Qt::DropActions allowed = Qt::CopyAction)
    {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, allowed, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.windowHandle(), &enter);
        QDropEvent event(at, allowed, &data, Qt::LeftButton, {});
        event.setAccepted(false);
        QCoreApplication::sendEvent(view.windowHandle(), &event);
        return enter.isAccepted() && event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }
};

} // namespace

class TestBellTerminalView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dropsTypeQuotedPaths();
    void refusesUntypeablePathsWhileHovering();
    void copiesWithoutCommonIndent();
    void pastesCopiedFilesAsQuotedPaths();
};

void TestBellTerminalView::dropsTypeQuotedPaths()
{
    ViewFixture fixture;
    QCOMPARE(
        fixture.drop({QUrl::fromLocalFile(u"/tmp/a b"_s), QUrl::fromLocalFile(u"/tmp/it's"_s)}),
        Qt::CopyAction);
    QCOMPARE(fixture.terminal->written(), QByteArray("'/tmp/a b' '/tmp/it'\\''s' "));
    QCOMPARE(fixture.sound.count(), 0);

    fixture.terminal->clearWritten();
    QCOMPARE(fixture.drop({QUrl(u"https://example.org/x"_s)}), Qt::IgnoreAction);
    // A file of another host, and one of no whole path, are no files of this machine.
    QCOMPARE(fixture.drop({QUrl(u"file://elsewhere.example/etc/passwd"_s)}), Qt::IgnoreAction);
    QCOMPARE(fixture.drop({QUrl(u"file:a.txt"_s)}), Qt::IgnoreAction);
    QVERIFY(fixture.terminal->written().isEmpty());
    QCOMPARE(fixture.sound.count(), 0);

    // The files stay where they are: a source that may move them hears a copy, and one
    // that allows only a move is refused, since it would delete them.
    const QList<QUrl> file{QUrl::fromLocalFile(u"/tmp/a"_s)};
    QCOMPARE(fixture.drop(file, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    fixture.terminal->clearWritten();
    QCOMPARE(fixture.drop(file, Qt::MoveAction), Qt::IgnoreAction);
    QVERIFY(fixture.terminal->written().isEmpty());
}

// Paths the terminal cannot type are refused while the drag hovers, so the source hears
// it before it drops (the drop then never comes).
void TestBellTerminalView::refusesUntypeablePathsWhileHovering()
{
    ViewFixture fixture;
    for (const QUrl &url :
         {Platform::PathCodec::fileUrl(u"/tmp/a\nb"_s),
          Platform::PathCodec::fileUrl(Platform::PathCodec::decode("/tmp/\xff"))}) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(u"/tmp/ok"_s), url});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(fixture.view.windowHandle(), &enter);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(fixture.drop(data.urls()), Qt::IgnoreAction);
    }
    QVERIFY(fixture.terminal->written().isEmpty());
}

void TestBellTerminalView::copiesWithoutCommonIndent()
{
    ViewFixture fixture;
    QGuiApplication::clipboard()->setText(u"before"_s);
    fixture.view.copySelection();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);

    fixture.terminal->pushOutput("    a\r\n      b\r\n");
    fixture.session.emulator().startSelection(
        {fixture.session.emulator().screen().firstRowNumber(), 0}, SelectionUnit::Line);
    fixture.session.emulator().extendSelection(
        {fixture.session.emulator().screen().firstRowNumber() + 1, 0});
    fixture.view.copySelection();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"a\n  b"_s);
}

// Files copied in the file list (or another file manager) reach the clipboard as file
// addresses only; the shell wants their paths.
void TestBellTerminalView::pastesCopiedFilesAsQuotedPaths()
{
    ViewFixture fixture;
    const auto copy = [](const QList<QUrl> &urls) {
        auto *data = new QMimeData;
        data->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    // Typed paths, like typed text, bring a view scrolled back to the live screen.
    for (int line = 0; line < 20; ++line)
        fixture.terminal->pushOutput("line\r\n");
    const auto scrollBack = [&] {
        QWheelEvent up(QPointF(20, 20), fixture.view.mapToGlobal(QPointF(20, 20)), {},
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&fixture.view, &up);
        QVERIFY(fixture.view.scrollOffset() > 0);
    };
    scrollBack();
    copy({QUrl::fromLocalFile(u"/tmp/a b"_s), QUrl::fromLocalFile(u"/tmp/日本"_s)});
    fixture.view.pasteClipboard();
    QCOMPARE(fixture.terminal->written(), u"'/tmp/a b' '/tmp/日本' "_s.toUtf8());
    QCOMPARE(fixture.view.scrollOffset(), 0);
    scrollBack();
    QCOMPARE(fixture.drop({QUrl::fromLocalFile(u"/tmp/c"_s)}), Qt::CopyAction);
    QCOMPARE(fixture.view.scrollOffset(), 0);

    // Another program's list of files may hold comment lines.
    fixture.terminal->clearWritten();
    auto *commented = new QMimeData;
    commented->setData(u"text/uri-list"_s, "# copied files\r\nfile:///tmp/d\r\n");
    QGuiApplication::clipboard()->setMimeData(commented);
    fixture.view.pasteClipboard();
    QCOMPARE(fixture.terminal->written(), QByteArray("'/tmp/d' "));

    // A web address is text like any other.
    fixture.terminal->clearWritten();
    copy({QUrl(u"https://example.org/x"_s)});
    fixture.view.pasteClipboard();
    QCOMPARE(fixture.terminal->written(), QByteArray("https://example.org/x"));
    QCOMPARE(fixture.sound.count(), 0);

    // A path the line editor would act on is refused, as its drop is.
    fixture.terminal->clearWritten();
    copy({Platform::PathCodec::fileUrl(u"/tmp/a\nrm -rf ~"_s)});
    fixture.view.pasteClipboard();
    QVERIFY(fixture.terminal->written().isEmpty());
    QCOMPARE(fixture.sound.count(), 1);
}

VEL_TEST_MAIN(TestBellTerminalView)
#include "test_ui_bell_terminal_view.moc"
