/*
 * A single test lists four items in /r as an icon grid, then drives the grid's viewport with
 * synthetic clicks and a rubber-band drag, and after each gesture compares the view's selection
 * ids with the expected set.
 */
#include "app/app_settings.h"
#include "browser/browser_widget.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"

#include <QListView>
#include <QTest>

using namespace BrowserTest;

// Picking items with the pointer in the icon grid: clicks with and without Ctrl and
// Shift, and a rubber band drawn from the empty area.
class TestUiIconGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clicksAndTheBandSelect();
};

void TestUiIconGrid::clicksAndTheBandSelect()
{
    Fixture f;
    f.disk[fsPath("/r")] = {item(fsPath("/r/a")), item(fsPath("/r/b")), item(fsPath("/r/c")),
                            item(fsPath("/r/d"))};
    // The default is written before the widget is made, so the browser opens in the icon grid.
    App::Settings::viewMode.write(f.settings.defaults, QStringLiteral("icon"));
    std::unique_ptr<QWidget> browser(
        Browser::Ui::makeBrowserWidget(f.tabContext(fsPath("/r"), fsPath("/r")), f.services()));
    browser->resize(700, 500);
    browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser.get(), TestSupport::hangGuardMs));
    // Runs the queued background jobs so the listing of /r reaches the grid.
    f.queue.finishAll();
    auto *view = browser->findChild<Browser::FileBrowserView *>();
    auto *grid = browser->findChild<QListView *>(QStringLiteral("iconGrid"));
    VEL_TRY_COMPARE(grid->model()->rowCount(), 4);
    QWidget *viewport = grid->viewport();
    // Finds the row whose display text is the last path segment and returns its rectangle in
    // viewport coordinates; an unknown name yields a null QRect.
    const auto cell = [&](const char *path) {
        const QString name = fsPath(path).section(QLatin1Char('/'), -1);
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toString() == name)
                return grid->visualRect(grid->model()->index(row, 0));
        return QRect();
    };
    const auto click = [&](const char *path, Qt::KeyboardModifiers held = {}) {
        QTest::mouseClick(viewport, Qt::LeftButton, held, cell(path).center());
    };
    // Maps the short paths through fsPath to the ids the selection reports, as a set, so order
    // does not matter.
    const auto selected = [&](std::initializer_list<const char *> paths) {
        QSet<QString> ids;
        for (const char *path : paths)
            ids.insert(fsPath(path));
        return ids;
    };
    QCOMPARE(cell("/r/a").top(), cell("/r/d").top()); // one row

    click("/r/b");
    QCOMPARE(view->selection().ids(), selected({"/r/b"}));
    click("/r/d", Qt::ControlModifier);
    QCOMPARE(view->selection().ids(), selected({"/r/b", "/r/d"}));
    // Ctrl on an already selected item takes it out, leaving d.
    click("/r/b", Qt::ControlModifier);
    QCOMPARE(view->selection().ids(), selected({"/r/d"}));
    // d drops out, since Shift replaces the selection with the range from the anchor to a.
    click("/r/a", Qt::ShiftModifier); // from the last clicked item, b
    QCOMPARE(view->selection().ids(), selected({"/r/a", "/r/b"}));
    click("/r/c");
    QCOMPARE(view->selection().ids(), selected({"/r/c"}));

    // A band from below the row up into b touches a and b only.
    const QPoint from(cell("/r/a").left() + 4, cell("/r/a").bottom() + 40);
    const QPoint to = cell("/r/b").center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QCOMPARE(view->selection().ids(), QSet<QString>());
    // The move is built by hand so that it reports the left button as held, which the band needs
    // in order to grow.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QCOMPARE(view->selection().ids(), selected({"/r/a", "/r/b"}));
}

VEL_TEST_MAIN(TestUiIconGrid)
#include "test_ui_icon_grid.moc"
