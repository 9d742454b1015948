// Window-level commands that reach the assembled window's own parts: the terminal
// pane with the window's width, the "Go to Folder" prompt and registering folders from
// the launcher of an empty tab.
#include "app/window_geometry.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/fake_sound.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using TestSupport::WindowFixture;
// Each test gets its own fixture and one window that init sizes and makes key, so a command posted
// without a window lands in that window.
class TestWindowCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void toggleTerminalWidensAndNarrowsTheWindow();
    void goToFolderExpandsTheTildeAndOpensTheFolder();
    void goToAMissingFolderSaysSoAndKeepsTheEntry();
    void addFolderRegistersEveryChosenFolderAndShowsTheFirst();
    void addFolderCancelledChangesNothing();

private:
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<Window::Ui::MainWindow> m_window;
};

void TestWindowCommands::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_window = m_fixture->makeWindow();
    // A known starting size gives the terminal test a frame to widen from and then narrow back
    // from.
    m_window->resize(760, 500);
    QVERIFY(WindowFixture::activate(m_window.get()));
}

void TestWindowCommands::cleanup()
{
    // The window is dropped before the fixture that made it, while the fixture's services still
    // stand.
    m_window.reset();
    m_fixture.reset();
}

void TestWindowCommands::toggleTerminalWidensAndNarrowsTheWindow()
{
    auto *pane = m_window->findChild<QWidget *>(QStringLiteral("terminalPane"));
    QVERIFY(pane && !pane->isVisible());
    const QRect before = m_window->geometry();
    const QRect visible = m_window->screen()->availableGeometry();
    // The expected frame is worked out from the frame before the pane shows, the default pane
    // width and the free area of the window's screen, so the test holds on any screen size.
    const QRect widened = App::widenedWindowFrame(before, App::defaultTerminalPaneWidth, visible);

    m_fixture->post(Core::Names::tessalineToggleTerminal);
    QVERIFY(pane->isVisible());
    QCOMPARE(m_fixture->defaults->boolValue(QStringLiteral("terminalEnabled")), true);
    // The pane shows at once, but the new width is checked with retries until the window has taken
    // it.
    VEL_TRY_COMPARE(m_window->width(), widened.width());

    m_fixture->post(Core::Names::tessalineToggleTerminal);
    QVERIFY(!pane->isVisible());
    QCOMPARE(m_fixture->defaults->boolValue(QStringLiteral("terminalEnabled")), false);
    // Never narrower than the window's own minimum.
    VEL_TRY_COMPARE(
        m_window->width(),
        std::max(App::narrowedWindowFrame(widened, App::defaultTerminalPaneWidth).width(),
                 m_window->minimumWidth()));
    // The window's own resizing is no width the user chose.
    QVERIFY(!m_fixture->defaults->hasStoredValue(QStringLiteral("terminalPaneWidth")));
}

void TestWindowCommands::goToFolderExpandsTheTildeAndOpensTheFolder()
{
    // The tilde in the entry has to expand to this home folder, so the folder is made beforehand;
    // mkpath also succeeds when it is there already.
    const QString folder = QDir::homePath() + QStringLiteral("/Projects");
    QVERIFY(QDir().mkpath(folder));
    m_fixture->post(Core::Names::tessalineGoToFolderPrompt);
    auto *dialog = m_window->findChild<QDialog *>(QStringLiteral("goToFolderDialog"));
    QVERIFY(dialog && dialog->isVisible());
    // The entry ends in a space and a newline, which have to be trimmed away for the path to equal
    // the folder made above.
    dialog->findChild<QLineEdit *>()->setText(QStringLiteral("~/Projects \n"));
    dialog->accept();
    // The disk is asked off the main thread; the folder shows when it has answered.
    const App::BrowserTab *active = nullptr;
    // The tab is read again on each try, so once the check holds, active points at the tab that
    // now has the temporary root.
    VEL_TRY_VERIFY((active = m_window->tabs()->model().activeTab()) && active->temporaryRoot);
    QCOMPARE(active->temporaryRoot->path, folder);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Projects"));
}

// The error sound may be silent, so the prompt comes back with the entry and a reason.
void TestWindowCommands::goToAMissingFolderSaysSoAndKeepsTheEntry()
{
    // The fake sound counts its plays; the count is taken first so that beeps from earlier steps
    // do not matter.
    const auto &sound = static_cast<Platform::FakeSound &>(*m_fixture->fakeServices.sound);
    const int beeps = sound.count();
    m_fixture->post(Core::Names::tessalineGoToFolderPrompt);
    auto *dialog = m_window->findChild<QDialog *>(QStringLiteral("goToFolderDialog"));
    QVERIFY(dialog);
    auto *problem = dialog->findChild<QLabel *>(QStringLiteral("goToFolderProblem"));
    // On first showing, the reason line is hidden.
    QVERIFY(problem && !problem->isVisibleTo(dialog));
    dialog->findChild<QLineEdit *>()->setText(QStringLiteral("/no/such/folder"));
    dialog->accept();
    VEL_TRY_COMPARE(sound.count(), beeps + 1);

    QDialog *again = nullptr;
    // The dialog is searched for again on each try, since the accepted one need not be the one
    // that comes back.
    VEL_TRY_VERIFY((again = m_window->findChild<QDialog *>(QStringLiteral("goToFolderDialog"))) &&
                   again->isVisible());
    QCOMPARE(again->findChild<QLineEdit *>()->text(), QStringLiteral("/no/such/folder"));
    problem = again->findChild<QLabel *>(QStringLiteral("goToFolderProblem"));
    QVERIFY(problem && problem->isVisible());
    QCOMPARE(problem->text(), QStringLiteral("There is no folder at “/no/such/folder”."));
    again->reject();
}

void TestWindowCommands::addFolderRegistersEveryChosenFolderAndShowsTheFirst()
{
    const QString a = m_fixture->tree.folder(QStringLiteral("a"));
    const QString b = m_fixture->tree.folder(QStringLiteral("b"));
    // A second category makes it visible that the chosen folders go into the first one, not the
    // newest.
    const auto second = m_fixture->store->addCategory(QStringLiteral("Second"));
    QVERIFY(second);
    // The launcher's page of before is gone on the next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *add = m_window->findChild<QPushButton *>(QStringLiteral("launcherAddFolder"));
    QVERIFY(add && add->isVisible());
    // The fake chooser hands back both folders for its one request, in this order.
    m_fixture->folderChooser.answer = {a, b};
    add->click();

    QCOMPARE(m_fixture->folderChooser.requests.size(), 1);
    const auto &request = m_fixture->folderChooser.requests.first();
    QCOMPARE(request.prompt, QStringLiteral("Add"));
    QCOMPARE(request.startFolder, QDir::homePath());
    // The chooser is asked to let the user pick more than one folder.
    QVERIFY(request.several);
    // Both go into the first category, and the empty tab shows the first at once.
    const auto &first = m_fixture->store->categories().first();
    QCOMPARE(first.directories.size(), 2);
    QCOMPARE(first.directories.at(0).path, a);
    QCOMPARE(first.directories.at(1).path, b);
    // The empty tab is rooted at the id of the first registered folder, not only at its path.
    QCOMPARE(m_window->tabs()->model().activeTab()->rootId, first.directories.at(0).id);
}

void TestWindowCommands::addFolderCancelledChangesNothing()
{
    auto *add = m_window->findChild<QPushButton *>(QStringLiteral("launcherAddFolder"));
    QVERIFY(add);
    // This test's fixture is new and no answer was set, so the chooser's reply stands for Cancel.
    add->click();
    QCOMPARE(m_fixture->folderChooser.requests.size(), 1);
    // Neither the first category nor the tab gains anything when the choice is cancelled.
    QVERIFY(m_fixture->store->categories().first().directories.isEmpty());
    QVERIFY(!m_window->tabs()->model().activeTab()->hasRoot());
}

VEL_TEST_MAIN(TestWindowCommands)
#include "test_window_commands.moc"
