#include "app/key_monitor.h"

#include "core/notification_names.h"
#include "testsupport/test_main.h"

using namespace App;

Q_DECLARE_METATYPE(App::KeyTarget)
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
    QTest::addColumn<KeyTarget>("focus");
    QTest::addColumn<bool>("inFileList");
    QTest::addColumn<bool>("previewVisible");
    QTest::addColumn<KeyAction>("action");
    const int none = Qt::NoModifier;
    const auto row = [](const char *name, Qt::Key key, int modifiers, KeyTarget focus,
                        bool inFileList, bool previewVisible, KeyAction action) {
        QTest::newRow(name) << int(key) << modifiers << focus << inFileList << previewVisible
                            << action;
    };
    row("space in the list previews", Qt::Key_Space, none, KeyTarget::Table, true, false,
        KeyAction::Preview);
    row("space anywhere else previews", Qt::Key_Space, none, KeyTarget::Other, false, false,
        KeyAction::Preview);
    row("space again closes", Qt::Key_Space, none, KeyTarget::Table, true, true,
        KeyAction::ClosePreview);
    row("space in the terminal types", Qt::Key_Space, none, KeyTarget::Terminal, false, false,
        KeyAction::Pass);
    row("space in a field types", Qt::Key_Space, none, KeyTarget::TextField, true, false,
        KeyAction::Pass);
    row("space in a text view types", Qt::Key_Space, none, KeyTarget::EditableText, false, false,
        KeyAction::Pass);
    row("shift space passes", Qt::Key_Space, Qt::ShiftModifier, KeyTarget::Table, true, false,
        KeyAction::Pass);
    row("ctrl space passes", Qt::Key_Space, Qt::ControlModifier, KeyTarget::Table, true, false,
        KeyAction::Pass);
    row("return in the list opens", Qt::Key_Return, none, KeyTarget::Table, true, false,
        KeyAction::Open);
    row("return in the icon grid opens", Qt::Key_Return, none, KeyTarget::Other, true, false,
        KeyAction::Open);
    row("keypad enter opens", Qt::Key_Enter, Qt::KeypadModifier, KeyTarget::Table, true, false,
        KeyAction::Open);
    row("return in the sidebar's outline passes", Qt::Key_Return, none, KeyTarget::Table, false,
        false, KeyAction::Pass);
    row("return in the rename field passes", Qt::Key_Return, none, KeyTarget::TextField, true,
        false, KeyAction::Pass);
    row("return while previewing passes", Qt::Key_Return, none, KeyTarget::Table, true, true,
        KeyAction::Pass);
    row("right expands", Qt::Key_Right, Qt::KeypadModifier, KeyTarget::Table, true, false,
        KeyAction::ExpandSelection);
    row("left collapses", Qt::Key_Left, none, KeyTarget::Table, true, false,
        KeyAction::CollapseSelection);
    row("arrows pass to a grid", Qt::Key_Right, none, KeyTarget::Other, true, false,
        KeyAction::Pass);
    row("arrows pass to the sidebar's outline", Qt::Key_Right, none, KeyTarget::Table, false, false,
        KeyAction::Pass);
    row("arrows pass while previewing", Qt::Key_Left, none, KeyTarget::Table, true, true,
        KeyAction::Pass);
    row("alt arrow passes", Qt::Key_Left, Qt::AltModifier, KeyTarget::Table, true, false,
        KeyAction::Pass);
    row("other keys pass", Qt::Key_A, none, KeyTarget::Table, true, false, KeyAction::Pass);
}

void TestKeyMonitor::keysMapToCommands()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(KeyTarget, focus);
    QFETCH(bool, inFileList);
    QFETCH(bool, previewVisible);
    QFETCH(KeyAction, action);
    KeyPress press;
    press.key = key;
    press.modifiers = Qt::KeyboardModifiers(modifiers);
    press.focus = focus;
    press.inFileList = inFileList;
    press.previewVisible = previewVisible;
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
    QVERIFY(notificationFor(KeyAction::Pass).isEmpty());
}

void TestKeyMonitor::mouseButtonsGoBackAndForward()
{
    QCOMPARE(mouseButtonNotification(Qt::BackButton), std::optional(Core::Names::tessalineBack));
    QCOMPARE(mouseButtonNotification(Qt::ForwardButton),
             std::optional(Core::Names::tessalineForward));
    QCOMPARE(mouseButtonNotification(Qt::MiddleButton), std::nullopt);
}

VEL_TEST_MAIN_CORE(TestKeyMonitor)
#include "test_key_monitor.moc"
