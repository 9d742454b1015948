/*
 * Checks how browser tabs behave across several windows of the running application. Saved tabs
 * come back only in the first window. Tab commands act on the key window unless a window is given
 * as the object. Closing a window's last tab closes only that window. Keyboard focus follows the
 * shown tab, and Go To opens only a file URL of a folder. Each test builds its own WindowFixture,
 * so the defaults, the folder tree and the windows start fresh. Results that arrive on a later
 * turn are checked with the VEL_TRY macros.
 */
#include "window/application.h"

#include "app/saved_tabs.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "platform/fake_sound.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/ui/main_window.h"
#include "window/window_tabs.h"

#include <QUrl>

using Window::Ui::MainWindow;

using TestSupport::WindowFixture;

class TestUiWindowTabs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void savedTabsComeBackInTheFirstWindowOnly();
    void tabCommandsActInTheKeyWindowOnly();
    void closingTheLastTabClosesOnlyThatWindow();
    void theNewTabsPageTakesTheKeyboard();
    void goToOpensOnlyAFileUrl_data();
    void goToOpensOnlyAFileUrl();
};

void TestUiWindowTabs::savedTabsComeBackInTheFirstWindowOnly()
{
    WindowFixture f;
    const QString a = f.tree.folder(QStringLiteral("a"));
    const QString b = f.tree.folder(QStringLiteral("b"));
    // The saved value holds two tabs, a then b, with index 1 active, so b should be the shown tab
    // and give the window its title.
    f.defaults->setValue(
        QStringLiteral("browserTabs"),
        App::encodeSavedTabs(
            {{App::SavedTab{{}, a, {}, {}}, App::SavedTab{{}, b, {}, {}}}, 1, std::nullopt}));
    f.startApplication();
    MainWindow *first = f.app->windows().at(0);
    QCOMPARE(WindowFixture::tabsOf(first).tabs().size(), 2);
    QCOMPARE(WindowFixture::tabsOf(first).activeTab()->currentPath, std::optional(b));
    QCOMPARE(first->windowTitle(), QStringLiteral("b"));
    // Only the shown tab has a browser, and the launcher behind it makes no page.
    QCOMPARE(first->findChildren<QWidget *>(QStringLiteral("browser")).size(), 1);
    QVERIFY(!first->findChild<QWidget *>(QStringLiteral("launcherEmptyPage")));
    QVERIFY(!first->findChild<QWidget *>(QStringLiteral("launcherGridPage")));

    // Taken before the second window opens, so the comparison below can show that opening it left
    // the first window's saved tabs as they were.
    const QByteArray saved = f.defaults->data(QStringLiteral("browserTabs"));
    f.app->windowController().newWindow();
    MainWindow *second = f.app->windows().at(1);
    // The second window opens with one tab, not with the two saved ones.
    QCOMPARE(WindowFixture::tabsOf(second).tabs().size(), 1);
    // The new window is kept beside the first, whose saved tabs stay as they were.
    const QByteArray both = f.defaults->data(QStringLiteral("browserTabs"));
    QCOMPARE(App::decodeSavedTabs(both), App::decodeSavedTabs(saved));
    QCOMPARE(App::decodeSavedWindows(both).size(), 2);
}

void TestUiWindowTabs::tabCommandsActInTheKeyWindowOnly()
{
    WindowFixture f;
    f.startApplication();
    f.app->windowController().newWindow();
    MainWindow *first = f.app->windows().at(0);
    MainWindow *second = f.app->windows().at(1);
    // Commands posted with no object go to the key window, so making the second window key decides
    // where New Tab lands.
    QVERIFY(WindowFixture::activate(second));

    f.post(Core::Names::tessalineNewTab);
    QCOMPARE(WindowFixture::tabsOf(first).tabs().size(), 1);
    QCOMPARE(WindowFixture::tabsOf(second).tabs().size(), 2);

    f.post(Core::Names::tessalineNextTab);
    // After New Tab the window has two tabs, and Next Tab is expected to end on the first of them.
    QCOMPARE(WindowFixture::tabsOf(second).activeIndex(), std::optional<qsizetype>(0));

    // A window given as the object is the target, whichever window is key.
    f.post(Core::Names::tessalineNewTab, QVariant::fromValue<QObject *>(first));
    QCOMPARE(WindowFixture::tabsOf(first).tabs().size(), 2);
    QCOMPARE(WindowFixture::tabsOf(second).tabs().size(), 2);
}

void TestUiWindowTabs::closingTheLastTabClosesOnlyThatWindow()
{
    WindowFixture f;
    f.startApplication();
    f.app->windowController().newWindow();
    // QPointer because the second window is destroyed when its last tab closes; the check on
    // second below relies on the pointer turning null, where a plain pointer would dangle.
    QPointer<MainWindow> first = f.app->windows().at(0);
    QPointer<MainWindow> second = f.app->windows().at(1);
    // Gives the first window a second tab, so closing one tab there leaves it open with one.
    f.post(Core::Names::tessalineNewTab, QVariant::fromValue<QObject *>(first.data()));
    QVERIFY(WindowFixture::activate(first));

    f.post(Core::Names::tessalineCloseTab);
    QCOMPARE(WindowFixture::tabsOf(first).tabs().size(), 1);
    QVERIFY(WindowFixture::activate(second));
    f.post(Core::Names::tessalineCloseTab);
    VEL_TRY_VERIFY(!second);
    QVERIFY(first);
    // The first window must outlive the second's closing and stay on screen.
    QVERIFY(first->isVisible());
}

// The file list that had the keyboard goes with its tab: a new tab's launcher takes the
// keyboard at its first tile, and the file list of a tab shown again takes it back.
void TestUiWindowTabs::theNewTabsPageTakesTheKeyboard()
{
    WindowFixture f;
    const QString docs = f.tree.folder(QStringLiteral("docs"));
    f.store->addDirectory(docs);
    auto window = f.windowOn(docs);
    QVERIFY(WindowFixture::activate(window.get()));
    // True only when the named page exists, is visible and contains the focus widget; the
    // visibility check keeps a hidden tab's page from counting.
    const auto focusedIn = [&](const char *objectName) {
        const QWidget *focused = QApplication::focusWidget();
        const auto *page = window->findChild<QWidget *>(QLatin1String(objectName));
        return page && focused && page->isVisible() && page->isAncestorOf(focused);
    };
    auto *browser = window->findChild<QWidget *>(QStringLiteral("browser"));
    QVERIFY(browser);
    // The file list is given the keyboard first, so the test can see it move to the new tab's
    // launcher and come back.
    browser->setFocus();
    VEL_TRY_VERIFY(focusedIn("browser"));

    f.post(Core::Names::tessalineNewTab);
    QCOMPARE(WindowFixture::tabsOf(window.get()).tabs().size(), 2);
    VEL_TRY_VERIFY(focusedIn("folderLauncher"));

    // Going back to the docs tab must hand the keyboard back to its file list.
    f.post(Core::Names::tessalinePreviousTab);
    VEL_TRY_VERIFY(focusedIn("browser"));
}

void TestUiWindowTabs::goToOpensOnlyAFileUrl_data()
{
    // Each row says whether the path is posted as plain text or as a file URL, which item of the
    // tree it names, which folder should end up shown (empty for none) and how many beeps should
    // sound.
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");
    const QString docs = QStringLiteral("docs");
    QTest::newRow("file URL of a folder") << false << docs << docs << 0;
    // A file URL of a file beeps once and opens nothing; a path posted as text is ignored with no
    // beep.
    QTest::newRow("file URL of a file") << false << QStringLiteral("notes.txt") << QString() << 1;
    QTest::newRow("a path as text") << true << docs << QString() << 0;
}

void TestUiWindowTabs::goToOpensOnlyAFileUrl()
{
    QFETCH(bool, asText);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(int, beeps);
    WindowFixture f;
    f.tree.folder(QStringLiteral("docs"));
    f.tree.file(QStringLiteral("notes.txt"));
    f.startApplication();
    // The fixture's sound service is the fake one, whose count is the number of beeps so far.
    const auto &sound = static_cast<const Platform::FakeSound &>(f.app->services().sound);
    MainWindow *window = f.app->windows().at(0);
    QVERIFY(WindowFixture::activate(window));
    const QString path = f.tree.path(name);
    f.post(Core::Names::tessalineGoTo,
           asText ? QVariant(path) : QVariant(QUrl::fromLocalFile(path)));
    // The disk is asked off the main thread; the answer comes on a later turn.
    VEL_TRY_COMPARE(sound.count(), beeps);
    const App::BrowserTabsModel &tabs = WindowFixture::tabsOf(window);
    // A tab with no current path compares as an empty string, which matches the rows that expect
    // nothing opened.
    VEL_TRY_COMPARE(tabs.activeTab()->currentPath.value_or(QString()),
                    expected.isEmpty() ? QString() : f.tree.path(expected));
}

VEL_TEST_MAIN(TestUiWindowTabs)
#include "test_ui_window_tabs.moc"
