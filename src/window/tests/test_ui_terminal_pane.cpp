// The terminal pane beside the browser: the width it remembers, told the time by a
// clock the test moves.
#include "../src/ui/terminal_pane_controller.h"

#include "testsupport/fake_clock.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

using Window::Ui::PaneSides;
using Window::Ui::TerminalPaneController;
using namespace std::chrono_literals;

class TestUiTerminalPane : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aWidthIsStoredOnlyOnceTheHoldHasPassed();
};

void TestUiTerminalPane::aWidthIsStoredOnlyOnceTheHoldHasPassed()
{
    TestSupport::TempSettings settings;
    Core::UserDefaults &defaults = settings.defaults;
    TestSupport::FakeClock clock;
    // The split lies outside the window's layout, so that widening the window for the
    // pane leaves its width to the test.
    QWidget window;
    window.resize(700, 400);
    auto *host = new QWidget(&window);
    auto *detail = new QSplitter(&window);
    auto *browser = new QWidget;
    auto *content = new QStackedWidget(browser);
    auto *pane = new QWidget;
    pane->setProperty("velmoraTerminalView", true);
    pane->setMinimumWidth(260);
    browser->setMinimumWidth(320);
    detail->addWidget(browser);
    detail->addWidget(pane);
    detail->resize(1200, 300);
    pane->hide();
    TerminalPaneController controller(PaneSides{host, browser, content, pane}, *detail, defaults,
                                      [&clock] { return clock.now(); },
                                      {[] { return true; }, [] {}});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::hangGuardMs));
    controller.windowShown();

    controller.showTerminal();
    QVERIFY(pane->isVisible());
    QCOMPARE(pane->width(), 420);
    const auto drag = [&](int width) { detail->setSizes({1200 - width, width}); };
    // For a second after the pane was shown a new width is the window's doing.
    drag(300);
    clock.advance(999ms);
    drag(310);
    QVERIFY(!defaults.hasStoredValue(QStringLiteral("terminalPaneWidth")));
    clock.advance(1ms);
    drag(333);
    QCOMPARE(defaults.real(QStringLiteral("terminalPaneWidth")), 333.0);

    // Hiding holds again; the next showing uses the stored width.
    controller.toggleTerminal();
    QVERIFY(!pane->isVisible());
    controller.toggleTerminal();
    QCOMPARE(pane->width(), 333);
    drag(400);
    QCOMPARE(defaults.real(QStringLiteral("terminalPaneWidth")), 333.0);
}

VEL_TEST_MAIN(TestUiTerminalPane)
#include "test_ui_terminal_pane.moc"
