#include "window/application.h"

#include "app/saved_tabs.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "platform/services.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"
#include "window/main_window.h"
#include "window/window_tabs.h"

#include <QUrl>

using Window::Ui::MainWindow;

namespace {

struct Fixture
{
    TestSupport::TempTree tree;
    Core::UserDefaults defaults{tree.path(QStringLiteral("settings.json"))};
    std::unique_ptr<Window::Application> app;

    void start()
    {
        app = std::make_unique<Window::Application>(Platform::makeFakeServices(), defaults);
        app->start({});
    }
    App::BrowserTabsModel &tabsOf(MainWindow *window) { return window->tabs()->model(); }
    static void activate(MainWindow *window)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    static void post(const QString &name, const QVariant &object = {})
    {
        Core::NotificationCenter::defaultCenter().post(name, object);
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestUiWindowTabs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void savedTabsComeBackInTheFirstWindowOnly();
    void tabCommandsActInTheKeyWindowOnly();
    void closingTheLastTabClosesOnlyThatWindow();
    void goToOpensTheFolderInTheActiveTab();
};

void TestUiWindowTabs::savedTabsComeBackInTheFirstWindowOnly()
{
    Fixture f;
    const QString a = f.tree.folder(QStringLiteral("a"));
    const QString b = f.tree.folder(QStringLiteral("b"));
    f.defaults.setValue(
        QStringLiteral("browserTabs"),
        App::encodeSavedTabs({{App::SavedTab{{}, a, {}, {}}, App::SavedTab{{}, b, {}, {}}}, 1}));
    f.start();
    MainWindow *first = f.app->windows().at(0);
    QCOMPARE(f.tabsOf(first).tabs().size(), 2);
    QCOMPARE(f.tabsOf(first).activeTab()->currentPath, std::optional(b));
    QCOMPARE(first->windowTitle(), QStringLiteral("b"));

    const QByteArray saved = f.defaults.data(QStringLiteral("browserTabs"));
    f.app->newWindow();
    MainWindow *second = f.app->windows().at(1);
    QCOMPARE(f.tabsOf(second).tabs().size(), 1);
    QCOMPARE(f.defaults.data(QStringLiteral("browserTabs")), saved);
}

void TestUiWindowTabs::tabCommandsActInTheKeyWindowOnly()
{
    Fixture f;
    f.start();
    f.app->newWindow();
    MainWindow *first = f.app->windows().at(0);
    MainWindow *second = f.app->windows().at(1);
    Fixture::activate(second);

    Fixture::post(Core::Names::tessalineNewTab);
    QCOMPARE(f.tabsOf(first).tabs().size(), 1);
    QCOMPARE(f.tabsOf(second).tabs().size(), 2);

    Fixture::post(Core::Names::tessalineNextTab);
    QCOMPARE(f.tabsOf(second).activeIndex(), std::optional<qsizetype>(0));

    // A window given as the object is the target, whichever window is key.
    Fixture::post(Core::Names::tessalineNewTab, QVariant::fromValue<QObject *>(first));
    QCOMPARE(f.tabsOf(first).tabs().size(), 2);
    QCOMPARE(f.tabsOf(second).tabs().size(), 2);
}

void TestUiWindowTabs::closingTheLastTabClosesOnlyThatWindow()
{
    Fixture f;
    f.start();
    f.app->newWindow();
    QPointer<MainWindow> first = f.app->windows().at(0);
    QPointer<MainWindow> second = f.app->windows().at(1);
    Fixture::post(Core::Names::tessalineNewTab, QVariant::fromValue<QObject *>(first.data()));
    Fixture::activate(first);

    Fixture::post(Core::Names::tessalineCloseTab);
    QCOMPARE(f.tabsOf(first).tabs().size(), 1);
    Fixture::activate(second);
    Fixture::post(Core::Names::tessalineCloseTab);
    QTRY_VERIFY(!second);
    QVERIFY(first);
    QVERIFY(first->isVisible());
}

void TestUiWindowTabs::goToOpensTheFolderInTheActiveTab()
{
    Fixture f;
    const QString folder = f.tree.folder(QStringLiteral("docs"));
    f.start();
    MainWindow *window = f.app->windows().at(0);
    Fixture::activate(window);
    Fixture::post(Core::Names::tessalineGoTo, QUrl::fromLocalFile(folder));
    QCOMPARE(f.tabsOf(window).activeTab()->currentPath, std::optional(folder));
    QCOMPARE(window->windowTitle(), QStringLiteral("docs"));
}

VEL_TEST_MAIN(TestUiWindowTabs)
#include "test_ui_window_tabs.moc"
