// Window-level commands that reach the assembled window's own parts: the terminal
// pane with the window's width, and the "Go to Folder" prompt.
#include "app/window_geometry.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "testsupport/test_main.h"
#include "window_fixture.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

class TestWindowCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void toggleTerminalWidensAndNarrowsTheWindow();
    void goToFolderExpandsTheTildeAndOpensTheFolder();

private:
    static void post(const QString &name)
    {
        Core::NotificationCenter::defaultCenter().post(name);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<Window::Ui::MainWindow> m_window;
};

void TestWindowCommands::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_window = m_fixture->makeWindow();
    m_window->resize(760, 500);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestWindowCommands::cleanup()
{
    m_window.reset();
    m_fixture.reset();
}

void TestWindowCommands::toggleTerminalWidensAndNarrowsTheWindow()
{
    auto *pane = m_window->findChild<QWidget *>(QStringLiteral("terminalPanePlaceholder"));
    QVERIFY(pane && !pane->isVisible());
    const QRect before = m_window->geometry();
    const QRect visible = m_window->screen()->availableGeometry();
    const QRect widened = App::widenedWindowFrame(before, App::defaultTerminalPaneWidth, visible);

    post(Core::Names::tessalineToggleTerminal);
    QVERIFY(pane->isVisible());
    QCOMPARE(m_fixture->defaults->boolValue(QStringLiteral("terminalEnabled")), true);
    QTRY_COMPARE(m_window->width(), widened.width());

    post(Core::Names::tessalineToggleTerminal);
    QVERIFY(!pane->isVisible());
    QCOMPARE(m_fixture->defaults->boolValue(QStringLiteral("terminalEnabled")), false);
    // Never narrower than the window's own minimum.
    QTRY_COMPARE(m_window->width(),
                 std::max(App::narrowedWindowFrame(widened, App::defaultTerminalPaneWidth).width(),
                          m_window->minimumWidth()));
    // The window's own resizing is no width the user chose.
    QVERIFY(!m_fixture->defaults->hasStoredValue(QStringLiteral("terminalPaneWidth")));
}

void TestWindowCommands::goToFolderExpandsTheTildeAndOpensTheFolder()
{
    const QString folder = QDir::homePath() + QStringLiteral("/Projects");
    QVERIFY(QDir().mkpath(folder));
    post(Core::Names::tessalineGoToFolderPrompt);
    auto *dialog = m_window->findChild<QDialog *>(QStringLiteral("goToFolderDialog"));
    QVERIFY(dialog && dialog->isVisible());
    dialog->findChild<QLineEdit *>()->setText(QStringLiteral("~/Projects \n"));
    dialog->accept();
    const App::BrowserTab *active = m_window->tabs()->model().activeTab();
    QVERIFY(active && active->temporaryRoot);
    QCOMPARE(active->temporaryRoot->path, folder);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Projects"));
}

VEL_TEST_MAIN(TestWindowCommands)
#include "test_window_commands.moc"
