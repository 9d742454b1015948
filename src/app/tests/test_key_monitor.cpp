/*
 * Checks the decision that turns one key press into a browser action, and the mapping from actions
 * and mouse buttons to notification names. Each data row describes a press by its key, its
 * modifiers, where the focus sits, whether that place is a table, and whether the preview is
 * already open. The test function copies the row into a KeyPress and expects the listed action. It
 * then sets Caps Lock on the same press and expects Pass.
 */
#include "app/key_monitor.h"

#include "core/notification_names.h"
#include "testsupport/test_main.h"

using namespace App;

// Registering KeyAction as a metatype lets a QTest data column carry it and lets QCOMPARE compare
// and print it.
Q_DECLARE_METATYPE(App::KeyAction)

class TestKeyMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysMapToCommands_data();
    void keysMapToCommands();
    void actionsPostTheirNotifications();
    void mouseButtonsGoBackAndForward();
};

void TestKeyMonitor::keysMapToCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<KeyFocus>("focus");
    QTest::addColumn<bool>("inTable");
    QTest::addColumn<bool>("previewVisible");
    QTest::addColumn<KeyAction>("action");
    // Modifiers travel as a plain int column so any flag combination fits the table, and the test
    // turns them back into Qt::KeyboardModifiers.
    const int none = Qt::NoModifier;
    // Where the focus is: the list view mode's table, the icon grid, the sidebar's
    // outline, a widget elsewhere, the terminal, a text field.
    struct Place
    {
        KeyFocus focus;
        bool inTable;
    };
    // The sidebar's outline and "other" share the Elsewhere focus and differ only by inTable. With
    // that focus, Return and the arrows pass even inside a table, while Space from "other" still
    // previews.
    const Place listTable{KeyFocus::FileList, true};
    const Place iconGrid{KeyFocus::FileList, false};
    const Place sidebarOutline{KeyFocus::Elsewhere, true};
    const Place other{KeyFocus::Elsewhere, false};
    const Place terminal{KeyFocus::Terminal, false};
    const Place field{KeyFocus::TextField, false};
    const auto row = [](const char *name, Qt::Key key, int modifiers, Place place,
                        bool previewVisible, KeyAction action) {
        QTest::newRow(name) << int(key) << modifiers << place.focus << place.inTable
                            << previewVisible << action;
    };
    row("space in the list previews", Qt::Key_Space, none, listTable, false, KeyAction::Preview);
    row("space anywhere else previews", Qt::Key_Space, none, other, false, KeyAction::Preview);
    row("space again closes", Qt::Key_Space, none, listTable, true, KeyAction::ClosePreview);
    row("space in the terminal types", Qt::Key_Space, none, terminal, false, KeyAction::Pass);
    row("space in a field types", Qt::Key_Space, none, field, false, KeyAction::Pass);
    row("space in a text view types", Qt::Key_Space, none, field, false, KeyAction::Pass);
    row("shift space passes", Qt::Key_Space, Qt::ShiftModifier, listTable, false, KeyAction::Pass);
    row("ctrl space passes", Qt::Key_Space, Qt::ControlModifier, listTable, false, KeyAction::Pass);
    row("return in the list opens", Qt::Key_Return, none, listTable, false, KeyAction::Open);
    row("return in the icon grid opens", Qt::Key_Return, none, iconGrid, false, KeyAction::Open);
    // The keypad modifier does not count as a modifier here: keypad Enter opens, and Right with
    // KeypadModifier still expands. Shift, Ctrl or Alt make the same kinds of key pass.
    row("keypad enter opens", Qt::Key_Enter, Qt::KeypadModifier, listTable, false, KeyAction::Open);
    row("return in the sidebar's outline passes", Qt::Key_Return, none, sidebarOutline, false,
        KeyAction::Pass);
    row("return in the rename field passes", Qt::Key_Return, none, field, false, KeyAction::Pass);
    // While the preview is visible, Space closes it and Return and the arrows pass, so of the keys
    // tabled here only Space acts while previewing.
    row("return while previewing passes", Qt::Key_Return, none, listTable, true, KeyAction::Pass);
    row("right expands", Qt::Key_Right, Qt::KeypadModifier, listTable, false,
        KeyAction::ExpandSelection);
    row("left collapses", Qt::Key_Left, none, listTable, false, KeyAction::CollapseSelection);
    row("arrows pass to a grid", Qt::Key_Right, none, iconGrid, false, KeyAction::Pass);
    row("arrows pass to the sidebar's outline", Qt::Key_Right, none, sidebarOutline, false,
        KeyAction::Pass);
    row("arrows pass while previewing", Qt::Key_Left, none, listTable, true, KeyAction::Pass);
    row("alt arrow passes", Qt::Key_Left, Qt::AltModifier, listTable, false, KeyAction::Pass);
    row("other keys pass", Qt::Key_A, none, listTable, false, KeyAction::Pass);
}

void TestKeyMonitor::keysMapToCommands()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(KeyFocus, focus);
    QFETCH(bool, inTable);
    QFETCH(bool, previewVisible);
    QFETCH(KeyAction, action);
    KeyPress press;
    press.key = key;
    press.modifiers = Qt::KeyboardModifiers(modifiers);
    press.focus = focus;
    press.inTable = inTable;
    press.previewVisible = previewVisible;
    // The press is checked twice and only capsLock changes between the checks, so every row also
    // proves that Caps Lock overrides focus, table and preview state alike.
    QCOMPARE(handleMonitoredKey(press), action);
    // With Caps Lock on, the monitor leaves every key alone.
    press.capsLock = true;
    QCOMPARE(handleMonitoredKey(press), KeyAction::Pass);
}

void TestKeyMonitor::actionsPostTheirNotifications()
{
    QCOMPARE(notificationFor(KeyAction::Preview), Core::Names::tessalineQuickLook);
    QCOMPARE(notificationFor(KeyAction::Open), Core::Names::tessalineOpen);
    QCOMPARE(notificationFor(KeyAction::ExpandSelection), Core::Names::tessalineExpandSelection);
    QCOMPARE(notificationFor(KeyAction::CollapseSelection),
             Core::Names::tessalineCollapseSelection);
    // Pass has no notification, and its name comes back as an empty string rather than some
    // placeholder.
    QVERIFY(notificationFor(KeyAction::Pass).isEmpty());
}

void TestKeyMonitor::mouseButtonsGoBackAndForward()
{
    // Back and Forward each yield a name. The middle button yields nullopt rather than an empty
    // name, unlike notificationFor's answer for Pass.
    QCOMPARE(mouseButtonNotification(Qt::BackButton), std::optional(Core::Names::tessalineBack));
    QCOMPARE(mouseButtonNotification(Qt::ForwardButton),
             std::optional(Core::Names::tessalineForward));
    QCOMPARE(mouseButtonNotification(Qt::MiddleButton), std::nullopt);
}

VEL_TEST_MAIN_CORE(TestKeyMonitor)
#include "test_key_monitor.moc"
