#include "window/application.h"

#include "app/saved_tabs.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/main_window.h"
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
    void goToOpensTheFolderInTheActiveTab();
};

void TestUiWindowTabs::savedTabsComeBackInTheFirstWindowOnly()
{
    WindowFixture f;
    const QString a = f.tree.folder(QStringLiteral("a"));
    const QString b = f.tree.folder(QStringLiteral("b"));
    f.defaults->setValue(
        QStringLiteral("browserTabs"),
        App::encodeSavedTabs({{App::SavedTab{{}, a, {}, {}}, App::SavedTab{{}, b, {}, {}}}, 1}));
    f.startApplication();
    MainWindow *first = f.app->windows().at(0);
    QCOMPARE(WindowFixture::tabsOf(first).tabs().size(), 2);
    QCOMPARE(WindowFixture::tabsOf(first).activeTab()->currentPath, std::optional(b));
    QCOMPARE(first->windowTitle(), QStringLiteral("b"));

    const QByteArray saved = f.defaults->data(QStringLiteral("browserTabs"));
    f.app->newWindow();
    MainWindow *second = f.app->windows().at(1);
    QCOMPARE(WindowFixture::tabsOf(second).tabs().size(), 1);
    QCOMPARE(f.defaults->data(QStringLiteral("browserTabs")), saved);
}

void TestUiWindowTabs::tabCommandsActInTheKeyWindowOnly()
{
    WindowFixture f;
    f.startApplication();
    f.app->newWindow();
    MainWindow *first = f.app->windows().at(0);
    MainWindow *second = f.app->windows().at(1);
    QVERIFY(WindowFixture::activate(second));

    WindowFixture::post(Core::Names::tessalineNewTab);
    QCOMPARE(WindowFixture::tabsOf(first).tabs().size(), 1);
    QCOMPARE(WindowFixture::tabsOf(second).tabs().size(), 2);

    WindowFixture::post(Core::Names::tessalineNextTab);
    QCOMPARE(WindowFixture::tabsOf(second).activeIndex(), std::optional<qsizetype>(0));

    // A window given as the object is the target, whichever window is key.
    WindowFixture::post(Core::Names::tessalineNewTab, QVariant::fromValue<QObject *>(first));
    QCOMPARE(WindowFixture::tabsOf(first).tabs().size(), 2);
    QCOMPARE(WindowFixture::tabsOf(second).tabs().size(), 2);
}

void TestUiWindowTabs::closingTheLastTabClosesOnlyThatWindow()
{
    WindowFixture f;
    f.startApplication();
    f.app->newWindow();
    QPointer<MainWindow> first = f.app->windows().at(0);
    QPointer<MainWindow> second = f.app->windows().at(1);
    WindowFixture::post(Core::Names::tessalineNewTab, QVariant::fromValue<QObject *>(first.data()));
    QVERIFY(WindowFixture::activate(first));

    WindowFixture::post(Core::Names::tessalineCloseTab);
    QCOMPARE(WindowFixture::tabsOf(first).tabs().size(), 1);
    QVERIFY(WindowFixture::activate(second));
    WindowFixture::post(Core::Names::tessalineCloseTab);
    QTRY_VERIFY(!second);
    QVERIFY(first);
    QVERIFY(first->isVisible());
}

void TestUiWindowTabs::goToOpensTheFolderInTheActiveTab()
{
    WindowFixture f;
    const QString folder = f.tree.folder(QStringLiteral("docs"));
    f.startApplication();
    MainWindow *window = f.app->windows().at(0);
    QVERIFY(WindowFixture::activate(window));
    WindowFixture::post(Core::Names::tessalineGoTo, QUrl::fromLocalFile(folder));
    QCOMPARE(WindowFixture::tabsOf(window).activeTab()->currentPath, std::optional(folder));
    QCOMPARE(window->windowTitle(), QStringLiteral("docs"));
}

VEL_TEST_MAIN(TestUiWindowTabs)
#include "test_ui_window_tabs.moc"
