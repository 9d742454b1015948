// The sidebar inside the assembled window: the commands it answers and the state it
// keeps across a restart.
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/smart_folder.h"
#include "sidebar/ui/outline_view.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QDir>
#include <QTest>

using TestSupport::WindowFixture;

class TestSidebarWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void smartFolderOpensItsScopeThenAppliesTheSearch();
    void recentFilesCommandFillsTheColumnAndReturns();
    void foldedCategorySurvivesARestart();
};

void TestSidebarWindow::smartFolderOpensItsScopeThenAppliesTheSearch()
{
    WindowFixture fixture;
    auto window = fixture.makeWindow();
    QVERIFY(WindowFixture::activate(window.get()));
    const QString scope = fixture.tree.folder(QStringLiteral("scope"));
    // A fresh id and three strings, the last of them the scope folder that should be on screen
    // when the search is applied.
    const Core::SmartFolder folder{QUuid::createUuid(), QStringLiteral("Reports"),
                                   QStringLiteral("report"), scope};
    // This stays empty until the apply-search notification arrives. It then holds the active tab's
    // temporary root path, or an empty string when that tab has none.
    std::optional<QString> shownWhenApplied;
    QObject context;
    fixture.commandCenter().observe(
        Core::Names::tessalineApplySearch, &context, [&](const Core::Notification &n) {
            QCOMPARE(Core::notificationObject<Core::SmartFolder>(n.object), std::optional(folder));
            const auto *active = window->tabs()->model().activeTab();
            // The path is taken at the moment of applying, so the final check proves the scope was
            // opened before the search was applied.
            shownWhenApplied = active->temporaryRoot ? active->temporaryRoot->path : QString();
        });
    // Anything but a saved search is ignored.
    fixture.post(Core::Names::tessalineRunSmartSearch, QStringLiteral("x"));
    // Only this post carries a SmartFolder. If the string post were acted on, the observer's
    // QCOMPARE on the object would fail.
    fixture.post(Core::Names::tessalineRunSmartSearch, QVariant::fromValue(folder));
    VEL_TRY_COMPARE(shownWhenApplied, std::optional(scope));
}

void TestSidebarWindow::recentFilesCommandFillsTheColumnAndReturns()
{
    WindowFixture fixture;
    auto window = fixture.makeWindow();
    QVERIFY(WindowFixture::activate(window.get()));
    auto *outline = window->findChild<Sidebar::Ui::OutlineView *>();
    // The outline starts out visible.
    QVERIFY(outline && outline->isVisible());
    // The same command hides the outline and then shows it again. Each check runs straight after
    // its post with no retry, so the toggle must take effect within the post itself.
    fixture.post(Core::Names::tessalineToggleRecentFiles);
    QVERIFY(!outline->isVisible());
    fixture.post(Core::Names::tessalineToggleRecentFiles);
    QVERIFY(outline->isVisible());
}

void TestSidebarWindow::foldedCategorySurvivesARestart()
{
    WindowFixture fixture;
    // A category written to the file keeps its id across the restart.
    QVERIFY(fixture.store->addCategory(QStringLiteral("Work")));
    {
        // The block destroys this window before restart(), so the folded state has to outlive the
        // window that set it.
        auto window = fixture.makeWindow();
        QVERIFY(WindowFixture::activate(window.get()));
        auto *outline = window->findChild<Sidebar::Ui::OutlineView *>();
        // The first row starts out expanded. A left click at the centre of its visual rectangle
        // folds it.
        const QModelIndex category = outline->model()->index(0, 0);
        QVERIFY(outline->isExpanded(category));
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                          outline->visualRect(category).center());
        QVERIFY(!outline->isExpanded(category));
    }
    fixture.restart();
    auto window = fixture.makeWindow();
    auto *outline = window->findChild<Sidebar::Ui::OutlineView *>();
    // A window built after the restart reads the folded state back for the same first row.
    QVERIFY(!outline->isExpanded(outline->model()->index(0, 0)));
}

VEL_TEST_MAIN(TestSidebarWindow)
#include "test_sidebar_window.moc"
