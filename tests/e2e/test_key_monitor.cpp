// The key monitor and the mouse buttons in an assembled window.
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QLineEdit>
#include <QTest>

using TestSupport::WindowFixture;
// Each test gets a fresh fixture and an activated window, and records every post of the three
// notification names that the checks look at.
class TestKeyMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The observers are registered before the window is made, so a post made while the window is
    // being built is recorded too.
    void init();
    // The observers are removed from the fixture's center first, and the window is released before
    // the fixture that made it.
    void cleanup();
    void spaceOutsideTextAsksForAPreviewOfThisWindow();
    void textFieldsAndTheTerminalKeepTheirKeys();
    void withCapsLockOnKeysGoToTheirWidget();
    void backAndForwardMouseButtonsPostToTheWindow();

private:
    // Holds the name and target window of each recorded post, in the order they arrived; the
    // checks compare the target with m_window.get().
    QList<QPair<QString, QObject *>> m_posted;
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<Window::Ui::MainWindow> m_window;
    // A bare QObject that serves only as the key under which the observers are added and later
    // removed.
    QObject m_observer;
};

void TestKeyMonitor::init()
{
    m_posted.clear();
    m_fixture = std::make_unique<WindowFixture>();
    for (const QString &name : {Core::Names::tessalineQuickLook, Core::Names::tessalineBack,
                                Core::Names::tessalineForward}) {
        m_fixture->center.observe(name, &m_observer, [this](const Core::Notification &n) {
            m_posted.append({n.name, n.targetWindow()});
        });
    }
    m_window = m_fixture->makeWindow();
    // The keys below need an active window, and a failure here fails the test function.
    QVERIFY(WindowFixture::activate(m_window.get()));
}

void TestKeyMonitor::cleanup()
{
    m_fixture->center.removeObservers(&m_observer);
    m_window.reset();
    m_fixture.reset();
}

void TestKeyMonitor::spaceOutsideTextAsksForAPreviewOfThisWindow()
{
    // The launcher stands for any widget of the window that is not text; its own focus
    // would pass to its button.
    auto *launcher = m_window->findChild<QWidget *>(QStringLiteral("folderLauncher"));
    QVERIFY(launcher);
    // Without the proxy and with strong focus, setFocus leaves the focus on the launcher itself.
    launcher->setFocusProxy(nullptr);
    launcher->setFocusPolicy(Qt::StrongFocus);
    launcher->setFocus();
    QTest::keyClick(launcher, Qt::Key_Space);
    // Lets queued work run before the recorded posts are counted.
    QCoreApplication::processEvents();
    QCOMPARE(m_posted.size(), 1);
    QCOMPARE(m_posted.first().first, Core::Names::tessalineQuickLook);
    QCOMPARE(m_posted.first().second, m_window.get());
    // With a modifier the key is not the monitor's.
    QTest::keyClick(launcher, Qt::Key_Space, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    // The count stays at one, so Shift+Space posted nothing.
    QCOMPARE(m_posted.size(), 1);
}

void TestKeyMonitor::textFieldsAndTheTerminalKeepTheirKeys()
{
    // Parenting the field inside the sidebar column makes it part of the window's widget tree.
    auto *field = new QLineEdit(m_window->findChild<QWidget *>(QStringLiteral("sidebarColumn")));
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    // The space was typed into the field as text instead of being taken as a preview request.
    QCOMPARE(field->text(), QStringLiteral(" "));

    m_fixture->defaults->setValue(QStringLiteral("terminalEnabled"), true);
    auto *pane = m_window->findChild<QWidget *>(QStringLiteral("terminalPane"));
    QVERIFY(pane && pane->isVisible());
    QWidget *terminal = nullptr;
    // The terminal is found by its property, not by its type; if several visible children carry
    // it, the last one found is used.
    for (QWidget *child : pane->findChildren<QWidget *>()) {
        if (child->property("velmoraTerminalView").toBool() && child->isVisible())
            terminal = child;
    }
    QVERIFY(terminal);
    terminal->setFocus();
    QTest::keyClick(terminal, Qt::Key_Space);
    QCoreApplication::processEvents();
    QVERIFY(m_posted.isEmpty());
}

void TestKeyMonitor::withCapsLockOnKeysGoToTheirWidget()
{
    auto *launcher = m_window->findChild<QWidget *>(QStringLiteral("folderLauncher"));
    launcher->setFocusProxy(nullptr);
    launcher->setFocusPolicy(Qt::StrongFocus);
    launcher->setFocus();
    m_fixture->keyboard.setCapsLock(true);
    QTest::keyClick(launcher, Qt::Key_Space);
    QCoreApplication::processEvents();
    QVERIFY(m_posted.isEmpty());
    // Where the desktop cannot tell, the key counts as typed without Caps Lock.
    m_fixture->keyboard.setCapsLock(std::nullopt);
    QTest::keyClick(launcher, Qt::Key_Space);
    QCoreApplication::processEvents();
    QCOMPARE(m_posted.size(), 1);
}

void TestKeyMonitor::backAndForwardMouseButtonsPostToTheWindow()
{
    auto *launcher = m_window->findChild<QWidget *>(QStringLiteral("folderLauncher"));
    QTest::mousePress(launcher, Qt::BackButton, {}, QPoint(10, 10));
    QTest::mousePress(launcher, Qt::ForwardButton, {}, QPoint(10, 10));
    // The middle button is pressed too, and it must add nothing: only two posts are expected.
    QTest::mousePress(launcher, Qt::MiddleButton, {}, QPoint(10, 10));
    QCoreApplication::processEvents();
    QCOMPARE(m_posted.size(), 2);
    // Back is recorded before Forward, in the order the buttons were pressed.
    QCOMPARE(m_posted.at(0).first, Core::Names::tessalineBack);
    QCOMPARE(m_posted.at(1).first, Core::Names::tessalineForward);
    QCOMPARE(m_posted.at(1).second, m_window.get());
}

VEL_TEST_MAIN(TestKeyMonitor)
#include "test_key_monitor.moc"
