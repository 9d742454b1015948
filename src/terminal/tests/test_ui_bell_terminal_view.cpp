#include "terminal/ui/bell_terminal_view.h"

#include "platform/fake_pseudo_terminal.h"
#include "platform/fake_sound.h"
#include "platform/path_codec.h"
#include "terminal/shell_session.h"

#include "testsupport/test_main.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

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
    // took the drag when it entered.
    bool drop(const QList<QUrl> &urls)
    {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.windowHandle(), &enter);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        event.setAccepted(false);
        QCoreApplication::sendEvent(view.windowHandle(), &event);
        return enter.isAccepted() && event.isAccepted();
    }
};

} // namespace

class TestBellTerminalView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dropsTypeQuotedPaths();
    void refusesUntypeablePathsWithABeep();
    void copiesWithoutCommonIndent();
};

void TestBellTerminalView::dropsTypeQuotedPaths()
{
    ViewFixture fixture;
    QVERIFY(
        fixture.drop({QUrl::fromLocalFile(u"/tmp/a b"_s), QUrl::fromLocalFile(u"/tmp/it's"_s)}));
    QCOMPARE(fixture.terminal->written(), QByteArray("'/tmp/a b' '/tmp/it'\\''s' "));
    QCOMPARE(fixture.sound.count(), 0);

    fixture.terminal->clearWritten();
    QVERIFY(!fixture.drop({QUrl(u"https://example.org/x"_s)}));
    QVERIFY(fixture.terminal->written().isEmpty());
    QCOMPARE(fixture.sound.count(), 0);
}

void TestBellTerminalView::refusesUntypeablePathsWithABeep()
{
    ViewFixture fixture;
    QVERIFY(!fixture.drop({Platform::PathCodec::fileUrl(u"/tmp/a\nb"_s)}));
    QVERIFY(
        !fixture.drop({Platform::PathCodec::fileUrl(Platform::PathCodec::decode("/tmp/\xff"))}));
    QVERIFY(fixture.terminal->written().isEmpty());
    QCOMPARE(fixture.sound.count(), 2);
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

VEL_TEST_MAIN(TestBellTerminalView)
#include "test_ui_bell_terminal_view.moc"
