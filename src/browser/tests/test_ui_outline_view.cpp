#include "../src/ui/file_drag_handle.h"
#include "../src/ui/file_table_model.h"
#include "../src/ui/outline_view.h"
#include "browser/file_drag.h"
#include "browser/outline_state.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QTest>

using namespace BrowserTest;
using Browser::Ui::OutlineView;

namespace {

// /r holds the folder a (with a/inner) and the files f and g, shown in an outline view
// whose drags are recorded instead of run.
struct ShownOutline
{
    Fixture f;
    std::unique_ptr<Browser::FileBrowserView> view;
    std::unique_ptr<OutlineView> table;
    QList<QList<QUrl>> drags;

    ShownOutline()
    {
        f.disk[fsPath("/r")] = {item(fsPath("/r/a"), true), item(fsPath("/r/f")),
                                item(fsPath("/r/g"))};
        f.disk[fsPath("/r/a")] = {item(fsPath("/r/a/inner"), true)};
        view = f.browser(fsPath("/r"), fsPath("/r"));
        view->reload(false);
        f.queue.finishAll();
        table = std::make_unique<OutlineView>(*view);
        table->resize(500, 300);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get(), TestSupport::hangGuardMs));
        table->dragHandle().setRunner(
            [this](QDrag &drag) { drags.append(drag.mimeData()->urls()); });
    }

    QPoint nameCenter(int row) const
    {
        QRect cell = table->visualRect(table->model()->index(row, 0));
        return {cell.left() + 60, cell.center().y()};
    }

    void drag(int row, int distance, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *viewport = table->viewport();
        const QPoint from = nameCenter(row);
        QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(distance, 0)),
                         viewport->mapToGlobal(QPointF(from + QPoint(distance, 0))), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &move);
        // The drag starts on the next turn of the event loop, with the button still down.
        const QPointer<QWidget> alive = viewport;
        QCoreApplication::processEvents();
        if (alive)
            QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, from + QPoint(distance, 0));
    }
};

QList<QUrl> files(std::initializer_list<const char *> paths)
{
    QList<QUrl> urls;
    for (const char *path : paths)
        urls.append(QUrl::fromLocalFile(fsPath(path)));
    return urls;
}

} // namespace

class TestUiOutlineView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chevronOpensAndClosesTheFolder();
    void nestedRowsAreIndented();
    void shortMoveIsAClickLongerOneDragsFiles();
    void dragDataHoldsOnlyFiles();
    void selectAllIsOneRangeOfRows();
    void dragOutlivesItsViewAndRunsAlone();
    void releaseBeforeTheDragStartsEndsIt();
};

void TestUiOutlineView::chevronOpensAndClosesTheFolder()
{
    ShownOutline s;
    QCOMPARE(s.table->model()->rowCount(), 3);
    QVERIFY(s.table->disclosureRect(1).isEmpty()); // a file has a blank, no chevron
    const QPoint chevron = s.table->disclosureRect(0).center();
    QTest::mouseClick(s.table->viewport(), Qt::LeftButton, {}, chevron);
    s.f.queue.finishAll(); // the folder's children are listed off the main thread
    QCOMPARE(s.table->model()->rowCount(), 4);
    QVERIFY(s.view->selection().isEmpty());
    QTest::mouseClick(s.table->viewport(), Qt::LeftButton, {}, chevron);
    QCOMPARE(s.table->model()->rowCount(), 3);
}

void TestUiOutlineView::nestedRowsAreIndented()
{
    ShownOutline s;
    s.view->modes().toggleExpansion(item(fsPath("/r/a"), true));
    s.f.queue.finishAll();
    QCOMPARE(s.table->disclosureRect(1).left() - s.table->disclosureRect(0).left(),
             OutlineView::indentPerLevel);
}

void TestUiOutlineView::shortMoveIsAClickLongerOneDragsFiles()
{
    ShownOutline s;
    s.drag(1, 3);
    QVERIFY(s.drags.isEmpty());
    QCOMPARE(s.view->selection().ids(), QSet<QString>{fsPath("/r/f")});
    // Pressing an unselected row selects it alone and drags it alone.
    s.drag(2, 4);
    QCOMPARE(s.drags.value(0), files({"/r/g"}));
    QCOMPARE(s.view->selection().ids(), QSet<QString>{fsPath("/r/g")});
    // A row inside the selection drags the whole selection in display order.
    s.view->selection().set({fsPath("/r/g"), fsPath("/r/a")});
    s.drag(2, 6);
    QCOMPARE(s.drags.value(1), files({"/r/a", "/r/g"}));
    // Shift keeps the selection as it is: the unselected row goes alone.
    s.drag(1, 6, Qt::ShiftModifier);
    QCOMPARE(s.drags.value(2), files({"/r/f"}));
    QCOMPARE(s.view->selection().ids(), (QSet<QString>{fsPath("/r/g"), fsPath("/r/a")}));
}

void TestUiOutlineView::dragDataHoldsOnlyFiles()
{
    QVERIFY(!Browser::fileDragData({}));
    QVERIFY(!Browser::fileDragData({QUrl(QStringLiteral("https://example.org/x"))}));
    const auto data = Browser::fileDragData({QUrl(QStringLiteral("https://example.org/x")),
                                             QUrl::fromLocalFile(fsPath("/r/it's.txt"))});
    QCOMPARE(data->urls(), files({"/r/it's.txt"}));
    QVERIFY(!Browser::fileDragStarts({10, 10}, {13, 10}));
    QVERIFY(Browser::fileDragStarts({10, 10}, {10, 14}));
}

// One range per row makes the selection model merge them pairwise: Select All of a large
// folder would take minutes.
void TestUiOutlineView::selectAllIsOneRangeOfRows()
{
    ShownOutline s;
    s.view->selection().selectAll();
    QCOMPARE(s.table->selectionModel()->selection().size(), 1);
    QCOMPARE(s.table->selectionModel()->selectedRows().size(), 3);
    s.view->selection().set({fsPath("/r/a"), fsPath("/r/g")});
    QCOMPARE(s.table->selectionModel()->selection().size(), 2);
}

// Resting on another tab during a drag replaces the browser the drag came from; the drag
// goes on without it, and no second drag starts while it runs.
void TestUiOutlineView::dragOutlivesItsViewAndRunsAlone()
{
    ShownOutline first;
    ShownOutline second;
    QPointer<OutlineView> gone = first.table.get();
    int runs = 0;
    first.table->dragHandle().setRunner([&](QDrag &drag) {
        ++runs;
        first.table.reset();
        second.drag(2, 6);
        QCOMPARE(drag.mimeData()->urls(), files({"/r/f"}));
    });
    first.drag(1, 6);
    QCOMPARE(runs, 1);
    QVERIFY(!gone);
    QVERIFY(second.drags.isEmpty());
    // Once it has ended, the next drag runs.
    second.drag(2, 6);
    QCOMPARE(second.drags.value(0), files({"/r/g"}));
}

// A button released before the drag could start leaves no drag waiting for a release
// that has already happened.
void TestUiOutlineView::releaseBeforeTheDragStartsEndsIt()
{
    ShownOutline s;
    QWidget *viewport = s.table->viewport();
    const QPoint from = s.nameCenter(1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(8, 0)),
                     viewport->mapToGlobal(QPointF(from + QPoint(8, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(8, 0));
    QCoreApplication::processEvents();
    QVERIFY(s.drags.isEmpty());
    s.drag(2, 6);
    QCOMPARE(s.drags.value(0), files({"/r/g"}));
}

VEL_TEST_MAIN(TestUiOutlineView)
#include "test_ui_outline_view.moc"
