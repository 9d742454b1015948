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
    QTest::addColumn<bool>("previewVisible");
    QTest::addColumn<KeyAction>("action");
    const int none = Qt::NoModifier;
    QTest::newRow("space in the list previews")
        << int(Qt::Key_Space) << none << KeyTarget::Table << false << KeyAction::Preview;
    QTest::newRow("space anywhere else previews")
        << int(Qt::Key_Space) << none << KeyTarget::Other << false << KeyAction::Preview;
    QTest::newRow("space again closes")
        << int(Qt::Key_Space) << none << KeyTarget::Table << true << KeyAction::ClosePreview;
    QTest::newRow("space in the terminal types")
        << int(Qt::Key_Space) << none << KeyTarget::Terminal << false << KeyAction::Pass;
    QTest::newRow("space in a field types")
        << int(Qt::Key_Space) << none << KeyTarget::TextField << false << KeyAction::Pass;
    QTest::newRow("space in a text view types")
        << int(Qt::Key_Space) << none << KeyTarget::EditableText << false << KeyAction::Pass;
    QTest::newRow("shift space passes") << int(Qt::Key_Space) << int(Qt::ShiftModifier)
                                        << KeyTarget::Table << false << KeyAction::Pass;
    QTest::newRow("ctrl space passes") << int(Qt::Key_Space) << int(Qt::ControlModifier)
                                       << KeyTarget::Table << false << KeyAction::Pass;
    QTest::newRow("return in the list renames")
        << int(Qt::Key_Return) << none << KeyTarget::Table << false << KeyAction::Rename;
    QTest::newRow("return elsewhere passes")
        << int(Qt::Key_Return) << none << KeyTarget::Other << false << KeyAction::Pass;
    QTest::newRow("return while previewing passes")
        << int(Qt::Key_Return) << none << KeyTarget::Table << true << KeyAction::Pass;
    QTest::newRow("right expands") << int(Qt::Key_Right) << int(Qt::KeypadModifier)
                                   << KeyTarget::Table << false << KeyAction::ExpandSelection;
    QTest::newRow("left collapses")
        << int(Qt::Key_Left) << none << KeyTarget::Table << false << KeyAction::CollapseSelection;
    QTest::newRow("arrows pass to a grid")
        << int(Qt::Key_Right) << none << KeyTarget::Other << false << KeyAction::Pass;
    QTest::newRow("arrows pass while previewing")
        << int(Qt::Key_Left) << none << KeyTarget::Table << true << KeyAction::Pass;
    QTest::newRow("alt arrow passes") << int(Qt::Key_Left) << int(Qt::AltModifier)
                                      << KeyTarget::Table << false << KeyAction::Pass;
    QTest::newRow("other keys pass")
        << int(Qt::Key_A) << none << KeyTarget::Table << false << KeyAction::Pass;
}

void TestKeyMonitor::keysMapToCommands()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(KeyTarget, focus);
    QFETCH(bool, previewVisible);
    QFETCH(KeyAction, action);
    KeyPress press;
    press.key = key;
    press.modifiers = Qt::KeyboardModifiers(modifiers);
    press.focus = focus;
    press.previewVisible = previewVisible;
    QCOMPARE(handleMonitoredKey(press), action);
    // With Caps Lock on, the monitor leaves every key alone.
    press.capsLock = true;
    QCOMPARE(handleMonitoredKey(press), KeyAction::Pass);
}

void TestKeyMonitor::actionsPostTheirNotifications()
{
    QCOMPARE(notificationFor(KeyAction::Preview), Core::Names::tessalineQuickLook);
    QCOMPARE(notificationFor(KeyAction::Rename), Core::Names::tessalineRename);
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
