// The terminal pane's header: the badge of terminals in other folders and its list,
// settings reaching open views, and the pane letting go of the session on screen.
#include "terminal/ui/terminal_pane.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/fake_process_table.h"
#include "platform/fake_pseudo_terminal.h"
#include "platform/fake_sound.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_theme.h"
#include "terminal/ui/bell_terminal_view.h"

#include "fake_shells.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

using namespace Terminal;
using namespace Qt::StringLiterals;

namespace {

struct PaneFixture
{
    // Declared first so the font and theme stores below, which read these defaults, are built
    // after it.
    TestSupport::TempSettings settings;
    std::shared_ptr<Platform::FakeProcessTable> processes =
        std::make_shared<Platform::FakeProcessTable>();
    Platform::FakeSound sound;
    Testing::FakeShells shells;
    // Each fake pseudo terminal is filed under the folder path its session was activated for; the
    // tests look them up by path to push output or check what happened to them.
    QHash<QString, Platform::FakePseudoTerminal *> &terminals = shells.terminals;
    // The store is built from the fake shell factory, the fake process table, a null third
    // argument, a real steady clock and a predicate that always answers false.
    TerminalSessionStore store{{
        shells.factory(),
        processes,
        nullptr,
        [] { return std::chrono::steady_clock::now(); },
        [] { return false; },
    }};
    Core::NotificationCenter center;
    TerminalFont font{settings.defaults, center};
    TerminalThemeStore themes{settings.defaults, center};
    // The pane holds pointers to the members above it; being declared after them, it is destroyed
    // before any of them.
    Ui::TerminalPane pane{{&store, &center, &sound, &settings.defaults, &font, &themes, {}, {}}};
    QUuid tab = QUuid::createUuid();

    // The pane is shown and sized before `display`, so the session for "/w/own" gets a view at a
    // real size; that folder is the pane's own in every test.
    PaneFixture()
    {
        pane.resize(500, 300);
        pane.show();
        pane.display(tab, u"/w/own"_s, u"/w/own"_s);
    }

    QToolButton *badge() const { return pane.findChild<QToolButton *>(u"otherTerminalsBadge"_s); }
    QString count() const { return pane.findChild<QLabel *>(u"otherTerminalsCount"_s)->text(); }
    // Empty while no sessions popup is open, so its size also tells whether the popup is showing.
    QList<QWidget *> rows() const
    {
        QList<QWidget *> found;
        if (QWidget *popup = pane.sessionsPopup()) {
            for (QWidget *row : popup->findChildren<QWidget *>(u"sessionRow"_s))
                found.append(row);
        }
        return found;
    }
    // Rows carry their folder in the "sessionPath" property; an unknown path gives nullptr, which
    // the callers here dereference at once.
    QWidget *row(const QString &path) const
    {
        for (QWidget *row : rows()) {
            if (row->property("sessionPath").toString() == path)
                return row;
        }
        return nullptr;
    }
    // Pushes an OSC 777 notify sequence into the folder's terminal, as a tool reporting it is
    // done; the folder must already have a session.
    void finish(const QString &folder)
    {
        terminals.value(folder)->pushOutput("\x1b]777;notify;tool;done\x07");
    }
};

} // namespace

class TestUiTerminalPane : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theBadgeCountsOnlyOtherFolders();
    void theFocusMarkFollowsTheKeyboard();
    void theListSwitchesToAndQuitsTerminals();
    void aFolderNameInTheListStaysOnItsLine();
    void waitingBellsInTheListPulseWhileTheSettingSaysSo_data();
    void waitingBellsInTheListPulseWhileTheSettingSaysSo();
    void settingsReachOpenViews();
    void hidingThePaneLetsGoOfTheSessionOnScreen();
    void aNotificationReadsTheLiveScreenWhereverTheViewIsScrolled();
};

// Two sessions in other folders make the count "2". Responding from the pane's own folder leaves
// that unchanged. Once "/w/b" responds, the count drops to "1" and the tooltip speaks of
// responders: the number now shows folders that responded rather than folders still open.
void TestUiTerminalPane::theBadgeCountsOnlyOtherFolders()
{
    PaneFixture f;
    QVERIFY(f.badge()->isHidden());
    f.store.activate(QUuid::createUuid(), u"/w/b"_s);
    f.store.activate(QUuid::createUuid(), u"/w/c"_s);
    QVERIFY(!f.badge()->isHidden());
    QCOMPARE(f.count(), u"2"_s);
    QCOMPARE(f.badge()->toolTip(), u"A terminal is still open in another folder"_s);

    // The pane's own folder answering never counts; another one does.
    f.finish(u"/w/own"_s);
    QCOMPARE(f.count(), u"2"_s);
    f.finish(u"/w/b"_s);
    QCOMPARE(f.count(), u"1"_s);
    QCOMPARE(f.badge()->toolTip(),
             u"1 terminal in another folder has responded. Click to see it and switch."_s);
}

void TestUiTerminalPane::theFocusMarkFollowsTheKeyboard()
{
    PaneFixture f;
    f.pane.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.pane, TestSupport::hangGuardMs));
    const QLabel *mark = f.pane.findChild<QLabel *>(u"terminalFocusMark"_s);
    // The view is the window's one widget that takes the focus.
    VEL_TRY_COMPARE(mark->toolTip(), u"The terminal has keyboard focus"_s);
    f.pane.currentView()->clearFocus();
    VEL_TRY_COMPARE(mark->toolTip(), u"Click to type in the terminal"_s);
    f.pane.currentView()->setFocus();
    VEL_TRY_COMPARE(mark->toolTip(), u"The terminal has keyboard focus"_s);
}

void TestUiTerminalPane::theListSwitchesToAndQuitsTerminals()
{
    PaneFixture f;
    f.store.activate(QUuid::createUuid(), u"/w/b"_s);
    f.store.activate(QUuid::createUuid(), u"/w/c"_s);
    // Collects the session each activate-terminal-session notification names; notifications
    // carrying another kind of object are ignored.
    QList<Core::TerminalSessionRef> activated;
    QObject context;
    // The local `context` object bounds the observer's lifetime to this test.
    f.center.observe(Core::Names::tessalineActivateTerminalSession, &context,
                     [&activated](const Core::Notification &n) {
                         if (const auto ref =
                                 Core::notificationObject<Core::TerminalSessionRef>(n.object))
                             activated.append(*ref);
                     });

    // Clicking the badge opens the popup, with one row for each of the other folders.
    QTest::mouseClick(f.badge(), Qt::LeftButton);
    QCOMPARE(f.rows().size(), 2);
    f.row(u"/w/b"_s)->findChild<QToolButton *>(u"switchToSession"_s)->click();
    // Switching does not change the pane directly; it posts the activate notification with the
    // folder's reference, then closes the popup.
    QCOMPARE(activated, (QList<Core::TerminalSessionRef>{{u"/w/b"_s}}));
    VEL_TRY_VERIFY(!f.pane.sessionsPopup());

    // Quitting ends the session; the row, and with the last one the badge, go.
    f.pane.showSessionsPopup();
    f.row(u"/w/c"_s)->findChild<QToolButton *>(u"quitSession"_s)->click();
    // Quitting reaches the fake terminal, which records a close grace.
    QVERIFY(f.terminals.value(u"/w/c"_s)->closeGrace().has_value());
    QCOMPARE(f.rows().size(), 1);
    f.row(u"/w/b"_s)->findChild<QToolButton *>(u"quitSession"_s)->click();
    QVERIFY(f.badge()->isHidden());
    VEL_TRY_VERIFY(!f.pane.sessionsPopup());
    // The pane's own session survives quitting every other one.
    QVERIFY(f.store.existingSession(u"/w/own"_s));
}

// A folder's name is anyone's: in the list of terminals a line break in it adds no line
// that looks like a path, and a direction override turns nothing around.
void TestUiTerminalPane::aFolderNameInTheListStaysOnItsLine()
{
    PaneFixture f;
    // U+202E is the right-to-left override. The expected text traces the rules: the override is
    // dropped and the newline becomes a space, so "/w/b", override, newline, "~/safe" shows as
    // "/w/b ~/safe".
    const QString hostile = u"/w/b\u202E\n~/safe"_s;
    f.store.activate(QUuid::createUuid(), hostile);
    f.pane.showSessionsPopup();
    QCOMPARE(f.rows().size(), 1);
    QStringList shown;
    // Both the visible text and the tooltip of each label are checked, since either could carry
    // the raw name.
    for (const QLabel *label : f.rows().first()->findChildren<QLabel *>())
        shown << label->text() << label->toolTip();
    QVERIFY(shown.contains(u"/w/b ~/safe"_s));
    for (const QString &text : std::as_const(shown)) {
        QVERIFY2(!text.contains(u'\n') && !text.contains(u'\u202E'), qPrintable(text));
    }
}

void TestUiTerminalPane::waitingBellsInTheListPulseWhileTheSettingSaysSo_data()
{
    QTest::addColumn<bool>("pulse");
    QTest::newRow("setting on") << true;
    QTest::newRow("setting off") << false;
}

void TestUiTerminalPane::waitingBellsInTheListPulseWhileTheSettingSaysSo()
{
    QFETCH(bool, pulse);
    PaneFixture f;
    // Set before the rows exist, so the popup builds them under this setting.
    f.settings.defaults.setValue(u"terminalPulseUnreadIcon"_s, pulse);
    f.store.activate(QUuid::createUuid(), u"/w/waiting"_s);
    // User input followed by a bell leaves "/w/waiting" with a waiting bell; "/w/done" instead
    // ends with a done notification.
    f.store.userInput(u"/w/waiting"_s);
    f.terminals.value(u"/w/waiting"_s)->pushOutput("\a");
    f.store.activate(QUuid::createUuid(), u"/w/done"_s);
    f.finish(u"/w/done"_s);
    f.pane.showSessionsPopup();
    // A row counts as pulsing when any animation among its children is running.
    const auto pulsing = [&f](const QString &path) {
        const auto animations = f.row(path)->findChildren<QAbstractAnimation *>();
        return std::any_of(animations.cbegin(), animations.cend(), [](auto *animation) {
            return animation->state() == QAbstractAnimation::Running;
        });
    };
    QCOMPARE(f.rows().size(), 2);
    QCOMPARE(pulsing(u"/w/waiting"_s), pulse);
    // A finished session never pulses, whatever the setting.
    QVERIFY(!pulsing(u"/w/done"_s));
}

void TestUiTerminalPane::settingsReachOpenViews()
{
    PaneFixture f;
    Ui::BellTerminalView *view = f.pane.currentView();
    QVERIFY(view);
    const QSizeF before = view->cellSize();
    // Another editor of the settings stores and announces; the pane reads them again.
    TerminalFont editor(f.settings.defaults, f.center);
    editor.setSize(editor.size() * 2);
    // Doubling the size is checked only as above one and a half times the old height, so font
    // metric rounding cannot fail the test.
    QVERIFY(view->cellSize().height() > before.height() * 1.5);

    TerminalThemeStore themeEditor(f.settings.defaults, f.center);
    const TerminalTheme dark = TerminalTheme::builtins().last();
    themeEditor.setId(dark.id);
    // The last built-in theme is chosen through another store; the open view's emulator must take
    // its background, parsed from hex.
    QCOMPARE(view->session().emulator().colors().background, *colorFromHex(dark.background));
}

void TestUiTerminalPane::hidingThePaneLetsGoOfTheSessionOnScreen()
{
    PaneFixture f;
    QCOMPARE(f.store.visiblePath(), u"/w/own"_s);
    f.pane.hide();
    // Hiding clears the visible path, so the store no longer treats the own folder's session as on
    // screen.
    QVERIFY(!f.store.visiblePath());
}

void TestUiTerminalPane::aNotificationReadsTheLiveScreenWhereverTheViewIsScrolled()
{
    PaneFixture f;
    // "/w/b" is shown first so its view receives the wheel event below.
    f.pane.display(QUuid::createUuid(), u"/w/b"_s, u"/w/b"_s);
    Ui::BellTerminalView *view = f.pane.currentView();
    QByteArray history;
    // Sixty lines scroll well past the 300-pixel pane, and the last line is left as a prompt with
    // no newline.
    for (int line = 0; line < 60; ++line)
        history += "old question " + QByteArray::number(line) + "?\r\n";
    f.terminals.value(u"/w/b"_s)->pushOutput(history + "Overwrite main.cpp?");
    // The user reads back in the history, then looks at another folder's terminal.
    QWheelEvent up(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), {}, {0, 120 * 10},
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &up);
    QVERIFY(view->scrollOffset() > 0);
    // Showing the own folder again puts "/w/b" off screen while its view stays scrolled back.
    f.pane.display(f.tab, u"/w/own"_s, u"/w/own"_s);

    QList<std::optional<QString>> bodies;
    connect(&f.store, &TerminalSessionStore::notificationDue, this,
            [&bodies](const QString &, const QString &, TerminalNotifyKind, TerminalNoticeEvent,
                      const std::optional<QString> &body) { bodies.append(body); });
    // A notify with an empty body makes the store fill the body from the screen; it must take the
    // live last line, not the scrolled-back history.
    f.terminals.value(u"/w/b"_s)->pushOutput("\x1b]777;notify;tool;\x07");
    VEL_TRY_COMPARE(bodies.size(), 1);
    QCOMPARE(bodies.first(), u"Overwrite main.cpp?"_s);
}

VEL_TEST_MAIN(TestUiTerminalPane)
#include "test_ui_terminal_pane.moc"
