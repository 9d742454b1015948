// The terminal pane of an assembled window: focusing its terminal with retries, the
// dimming of the side without the focus and the log of the mouse-follow rule.
#include "app/window_geometry.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/browser_part.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsEffect>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QPointer>
#include <QTableView>
#include <QTest>

using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

namespace {

// Messages of the pane-focus category captured by keepPaneFocusLog. It is cleared in init and
// before each step a test inspects.
QStringList s_log;

// A pane that is only a container: no sessions, nothing typed.
class ContainerPane : public Window::TerminalPaneHandle
{
public:
    // Holds the container without owning it; the container's Qt parent owns it.
    explicit ContainerPane(QWidget *container) : m_container(container) {}

    QWidget *widget() const override { return m_container; }
    void show(const Window::TerminalPaneState &) override {}
    // Reports success without sending anything anywhere.
    bool sendText(const Window::TerminalPaneState &, const QString &) override { return true; }
    void clear(const Window::TerminalPaneState &) override {}
    bool holdsSession(const QString &) const override { return false; }
    void keepTabs(const QSet<QUuid> &) override {}
    void offerResumeWork(QWidget *, std::function<void(const QString &)>) override {}

private:
    QWidget *m_container;
};

// Installed as the message handler in init. It keeps only the pane-focus category and passes
// nothing on, so every other message is dropped while it is installed.
void keepPaneFocusLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) == "com.tessaline.app.pane-focus")
        s_log.append(message);
}

QWidget *dimmerOf(QWidget *side)
{
    // Only a direct child counts, so a dimmer nested deeper inside the side is not found.
    return side->findChild<QWidget *>(QStringLiteral("paneDimmer"), Qt::FindDirectChildrenOnly);
}

double shadeOf(QWidget *side)
{
    // The side must have a dimmer child, because the result of dimmerOf is dereferenced without a
    // check.
    return dimmerOf(side)->property("shade").toDouble();
}

} // namespace

class TestTerminalPane : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void focusingTheTerminalTriesSixTimes_data();
    void focusingTheTerminalTriesSixTimes();
    void theSideWithoutTheFocusIsDimmed();
    void mouseFollowLogsEachStep();
    void ctrlGraveClosesTheTerminalFromInsideIt();
    void aNarrowWindowKeepsTheListAndThePaneWhole();
    void theFirstWindowMakesRoomForTheSavedPaneWidth();

private:
    QWidget *pane() const { return m_window->findChild<QWidget *>(QStringLiteral("terminalPane")); }
    // The terminal view inside the pane holds the keyboard.
    bool terminalFocused() const
    {
        // A terminal view is recognised by its velmoraTerminalView property, which the retry test
        // sets on its own plain widget so that widget counts too.
        QWidget *focused = QApplication::focusWidget();
        return focused && focused->property("velmoraTerminalView").toBool() &&
               pane()->isAncestorOf(focused);
    }
    QWidget *browserColumn() const
    {
        return m_window->findChild<QWidget *>(QStringLiteral("browserColumn"));
    }

    // Held by pointer so that init builds a fresh fixture for each test and cleanup can destroy
    // the window before the fixture.
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<MainWindow> m_window;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestTerminalPane::init()
{
    s_log.clear();
    // The previous handler is kept so cleanup can put it back.
    m_previousHandler = qInstallMessageHandler(keepPaneFocusLog);
    // The filter rule turns the category on, so its messages reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("com.tessaline.app.pane-focus=true"));
    m_fixture = std::make_unique<WindowFixture>();
}

void TestTerminalPane::cleanup()
{
    // The window is destroyed before the fixture it was built from.
    m_window.reset();
    m_fixture.reset();
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(m_previousHandler);
}

void TestTerminalPane::focusingTheTerminalTriesSixTimes_data()
{
    QTest::addColumn<int>("builtBeforeTurn");
    QTest::addColumn<bool>("focused");
    // Each row gives the loop turn on which the view appears and whether it should end up with the
    // focus.
    QTest::newRow("view built in time for the sixth try") << 5 << true;
    QTest::newRow("view built after the sixth try") << 6 << false;
}

// The pane's terminal view is built only on a later turn of the event loop.
void TestTerminalPane::focusingTheTerminalTriesSixTimes()
{
    QFETCH(int, builtBeforeTurn);
    QFETCH(bool, focused);
    // Mouse-follow is turned off, so only the focus command and its retries move the focus.
    m_fixture->defaults->setValue(QStringLiteral("paneFocusFollowsMouse"), false);
    QPointer<QWidget> container;
    // The pane factory is replaced so the pane is a bare container. No terminal view exists until
    // the loop adds one.
    m_fixture->services.parts.makeTerminalPane = [&](QWidget *parent, App::TerminalActivitySource &,
                                                     std::function<void()>) {
        container = new QWidget(parent);
        return std::make_unique<ContainerPane>(container);
    };
    m_window = m_fixture->makeWindow(App::BrowserTabsModel::Restore::Nothing);
    QVERIFY(WindowFixture::activate(m_window.get()));

    // The first try comes at once, the retries one a turn.
    m_fixture->commandCenter().postIn(m_window.get(), Core::Names::tessalineFocusRightPane);
    // The container is already visible straight after the post, with no retry.
    QVERIFY(container && container->isVisible());
    QWidget *view = nullptr;
    // Ten turns, well past the last retry. With builtBeforeTurn = 5 the view exists before turn
    // 5's processEvents, which holds the sixth try. With 6 it appears only after the tries are
    // over.
    for (int turn = 1; turn <= 10; ++turn) {
        if (turn == builtBeforeTurn) {
            view = new QWidget(container);
            view->setProperty("velmoraTerminalView", true);
            view->setFocusPolicy(Qt::StrongFocus);
            view->show();
        }
        QCoreApplication::processEvents();
    }
    QCOMPARE(view->hasFocus(), focused);
}

void TestTerminalPane::theSideWithoutTheFocusIsDimmed()
{
    m_fixture->defaults->setValue(QStringLiteral("paneFocusFollowsMouse"), false);
    m_window = m_fixture->makeWindow(App::BrowserTabsModel::Restore::Nothing);
    QVERIFY(WindowFixture::activate(m_window.get()));
    // Without the pane nothing is dimmed.
    QCOMPARE(shadeOf(browserColumn()), 0.0);

    // The focus is put on the browser side before the pane opens, so the newly shown pane is the
    // dimmed side at 0.35.
    m_fixture->post(Core::Names::tessalineFocusLeftPane, m_window.get());
    m_fixture->post(Core::Names::tessalineToggleTerminal, m_window.get());
    QVERIFY(pane()->isVisible());
    VEL_TRY_COMPARE(shadeOf(pane()), 0.35);
    QCOMPARE(shadeOf(browserColumn()), 0.0);

    m_fixture->post(Core::Names::tessalineFocusRightPane, m_window.get());
    // Checked without a retry: the focus moves into the terminal within the post.
    QVERIFY(terminalFocused());
    VEL_TRY_COMPARE(shadeOf(browserColumn()), 0.35);
    VEL_TRY_COMPARE(shadeOf(pane()), 0.0);
    // Dimming comes from the dimmer child, not a graphics effect, on both sides.
    QVERIFY(!pane()->graphicsEffect());
    QVERIFY(!browserColumn()->graphicsEffect());

    m_fixture->post(Core::Names::tessalineToggleTerminal, m_window.get());
    // Hiding the pane clears the browser's dimming.
    VEL_TRY_COMPARE(shadeOf(browserColumn()), 0.0);
}

void TestTerminalPane::mouseFollowLogsEachStep()
{
    m_fixture->defaults->setValue(QStringLiteral("terminalEnabled"), true);
    m_window = m_fixture->makeWindow(App::BrowserTabsModel::Restore::Nothing);
    QVERIFY(WindowFixture::activate(m_window.get()));
    // Posted events are delivered so the pane enabled by the setting is shown before the check.
    QCoreApplication::sendPostedEvents();
    QVERIFY(pane()->isVisible());
    // With the cursor at the pane's centre, x and edge are the window-coordinate numbers the log
    // line is expected to carry.
    QCursor::setPos(pane()->mapToGlobal(pane()->rect().center()));
    const int x = m_window->mapFromGlobal(QCursor::pos()).x();
    const int edge = pane()->mapTo(m_window.get(), QPoint(0, 0)).x();

    // A new active tab runs the rule at once.
    s_log.clear();
    WindowFixture::tabsOf(m_window.get()).newTab();
    QVERIFY(terminalFocused());
    // The first entry carries the cursor x and the pane's left edge through %1 and %2, with true
    // and false flags. The second reports the outcome of the rule.
    QCOMPARE(s_log.value(0), QStringLiteral("mouse-follow: マウス x=%1 ターミナル左端=%2 "
                                            "ターミナル上=true ターミナルにフォーカス=false")
                                 .arg(x)
                                 .arg(edge));
    QCOMPARE(s_log.value(1), QStringLiteral("mouse-follow: ターミナルへ移した=true"));

    m_fixture->defaults->setValue(QStringLiteral("paneFocusFollowsMouse"), false);
    s_log.clear();
    WindowFixture::tabsOf(m_window.get()).newTab();
    // With the setting off, the rule logs a single line listing the conditions it saw, the current
    // focus among them.
    QCOMPARE(s_log.value(0), QStringLiteral("mouse-follow: 見送り（設定=false アプリ前面=true "
                                            "キーウインドウ=true 入力中=false "
                                            "現在のフォーカス=TerminalView）"));
}

void TestTerminalPane::ctrlGraveClosesTheTerminalFromInsideIt()
{
    m_window = m_fixture->makeWindow(App::BrowserTabsModel::Restore::Nothing);
    QVERIFY(WindowFixture::activate(m_window.get()));
    m_fixture->post(Core::Names::tessalineToggleTerminal, m_window.get());
    QVERIFY(pane()->isVisible());
    const auto *close = pane()->findChild<QWidget *>(QStringLiteral("terminalClose"));
    QVERIFY(close);
    QCOMPARE(close->toolTip(), QStringLiteral("Close the terminal (Ctrl+`)"));
    m_fixture->post(Core::Names::tessalineFocusRightPane, m_window.get());
    VEL_TRY_VERIFY(terminalFocused());
    // Ctrl with Key_QuoteLeft is the key named in the tooltip. It is sent to the focused terminal
    // view itself, not to the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_QuoteLeft, Qt::ControlModifier);
    VEL_TRY_VERIFY(!pane()->isVisible());
}

// A window made as narrow as it goes (740 pixels asked for) still shows the terminal
// pane whole, inside the window, and the list's columns without scrolling.
void TestTerminalPane::aNarrowWindowKeepsTheListAndThePaneWhole()
{
    m_fixture->defaults->setValue(QStringLiteral("terminalEnabled"), true);
    m_fixture->services.parts.makeBrowserView = Window::browserMaker(m_fixture->services);
    m_window = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("dups")));
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), TestSupport::hangGuardMs));
    // The actual width may be larger if the window's minimum width is wider, so the checks below
    // use the window's real size.
    m_window->resize(740, 500);
    QCoreApplication::processEvents();
    VEL_TRY_VERIFY(pane() && pane()->isVisible());
    const QRect paneFrame(pane()->mapTo(m_window.get(), QPoint(0, 0)), pane()->size());
    // The pane's frame in window coordinates must lie wholly inside the window.
    QVERIFY2(m_window->rect().contains(paneFrame),
             qPrintable(QStringLiteral("pane %1+%2 in a window of %3")
                            .arg(paneFrame.x())
                            .arg(paneFrame.width())
                            .arg(m_window->width())));
    QVERIFY(pane()->width() >= App::minimumTerminalPaneWidth);
    auto *list = m_window->findChild<QTableView *>(QStringLiteral("fileListTable"));
    VEL_TRY_VERIFY(list && list->isVisible());
    // A header no longer than the viewport means every column fits without horizontal scrolling.
    VEL_TRY_VERIFY2(list->horizontalHeader()->length() <= list->viewport()->width(),
                    qPrintable(QStringLiteral("columns %1 in %2")
                                   .arg(list->horizontalHeader()->length())
                                   .arg(list->viewport()->width())));
    const QRect listFrame(list->mapTo(m_window.get(), QPoint(0, 0)), list->size());
    // The list ends to the left of the pane's first column, so the two do not overlap.
    QVERIFY(listFrame.right() < paneFrame.left());
}

// A window opened without a saved frame is as wide as the screen lets it be for the
// browser and the pane's saved width. Where that width does not fit beside the browser's
// minimum, the pane takes what is left, and the saved width is kept for a wider window.
void TestTerminalPane::theFirstWindowMakesRoomForTheSavedPaneWidth()
{
    m_fixture->defaults->setValue(QStringLiteral("terminalEnabled"), true);
    // A saved width of 1080 is stored before the window is made.
    m_fixture->defaults->setValue(QStringLiteral("terminalPaneWidth"), 1080.0);
    m_window = m_fixture->makeWindow(App::BrowserTabsModel::Restore::Nothing);
    WindowFixture::tabsOf(m_window.get())
        .showUnregisteredFolder(m_fixture->tree.folder(QStringLiteral("work")));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), TestSupport::hangGuardMs));
    VEL_TRY_VERIFY(pane() && pane()->isVisible());
    const QSize available = m_window->screen()->availableSize();
    // The screen's free area less the room kept for the window manager's frame.
    const int room = available.width() - 16;
    // On a screen 1920 wide, room is 1904. That is below 1200 + 1080 + 1 = 2281, so the window is
    // 1904 unless its minimum width is larger.
    QCOMPARE(m_window->width(),
             std::max(std::min(room, 1200 + 1080 + 1), m_window->minimumWidth()));
    QVERIFY(browserColumn()->width() >= App::minimumBrowserWidth);
    QVERIFY(pane()->width() >= App::minimumTerminalPaneWidth);
    QVERIFY(pane()->width() < 1080);
    // The pane is narrower on screen, but the saved setting is still 1080.
    QCOMPARE(m_fixture->defaults->value(QStringLiteral("terminalPaneWidth")).toDouble(), 1080.0);
}

VEL_TEST_MAIN(TestTerminalPane)
#include "test_terminal_pane.moc"
