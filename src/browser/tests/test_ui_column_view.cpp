#include "../src/ui/column_list.h"
#include "../src/ui/column_view.h"
#include "app/app_settings.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"

#include <QLabel>
#include <QMimeData>
#include <QTest>

using namespace BrowserTest;
using Browser::Ui::ColumnList;
using Browser::Ui::ColumnView;

namespace {

// A tab rooted at /r showing /r/a in the column view mode.
struct Shown
{
    Fixture f;
    std::unique_ptr<Browser::FileBrowserView> view;
    std::unique_ptr<ColumnView> columns;

    Shown()
    {
        App::Settings::viewMode.write(f.settings.defaults, QStringLiteral("column"));
        f.disk[fsPath("/r")] = {item(fsPath("/r/a"), true), item(fsPath("/r/b"), true),
                                item(fsPath("/r/top.txt"))};
        f.disk[fsPath("/r/a")] = {item(fsPath("/r/a/note.md"), false, 2048)};
        f.disk[fsPath("/r/b")] = {item(fsPath("/r/b/x"))};
        view = f.browser(fsPath("/r"), fsPath("/r/a"));
        view->reload(false);
        f.queue.finishAll();
        columns = std::make_unique<ColumnView>(*view);
        columns->resize(900, 400);
        columns->show();
        QVERIFY(QTest::qWaitForWindowExposed(columns.get()));
    }

    QPoint rowCenter(ColumnList *column, const QString &id) const
    {
        const int row = column->columnModel().rowOf(id);
        return column->visualRect(column->model()->index(row, 0)).center();
    }

    // Sends a drop of `urls` onto a row; returns whether the source is told it moved.
    bool dropOn(ColumnList *column, const QString &id, const QList<QUrl> &urls)
    {
        QMimeData data;
        data.setUrls(urls);
        const QPointF at = rowCenter(column, id);
        QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(column->viewport(), &drop);
        return drop.isAccepted() && drop.dropAction() == Qt::MoveAction;
    }
};

} // namespace

class TestUiColumnView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneColumnPerFolderAndAPreviewForAFile();
    void clickingAFolderOpensItsColumn();
    void dropIsRefusedUnlessSomethingMoves();
};

void TestUiColumnView::oneColumnPerFolderAndAPreviewForAFile()
{
    Shown s;
    QCOMPARE(s.columns->columns().size(), 2);
    QCOMPARE(s.columns->columns().at(1)->model()->rowCount(), 1);
    QVERIFY(!s.columns->preview());
    QTest::mouseClick(s.columns->columns().at(1)->viewport(), Qt::LeftButton, {},
                      s.rowCenter(s.columns->columns().at(1), fsPath("/r/a/note.md")));
    QCOMPARE(s.view->selection(), QSet<QString>{fsPath("/r/a/note.md")});
    QVERIFY(s.columns->preview());
    QCOMPARE(s.columns->preview()->findChild<QLabel *>(QStringLiteral("columnPreviewName"))->text(),
             fsPath("note.md"));
}

void TestUiColumnView::clickingAFolderOpensItsColumn()
{
    Shown s;
    ColumnList *first = s.columns->columns().at(0);
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, s.rowCenter(first, fsPath("/r/b")));
    QCOMPARE(s.view->currentFolder(), fsPath("/r/b"));
    QCOMPARE(s.columns->columns().size(), 2);
    QCOMPARE(s.columns->columns().at(1)->columnModel().folder(), fsPath("/r/b"));
    QCOMPARE(s.columns->columns().at(0), first); // the root's column stays
    QVERIFY(first->columnModel()
                .data(first->model()->index(first->columnModel().rowOf(fsPath("/r/b")), 0),
                      Browser::Ui::ColumnModel::HighlightedRole)
                .toBool());
    // Ctrl-click changes nothing.
    QTest::mouseClick(first->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      s.rowCenter(first, fsPath("/r/a")));
    QCOMPARE(s.view->currentFolder(), fsPath("/r/b"));
}

// A drop that moves nothing must not tell the drag source that its items moved: the
// source would then remove them.
void TestUiColumnView::dropIsRefusedUnlessSomethingMoves()
{
    Shown s;
    ColumnList *first = s.columns->columns().at(0);
    QVERIFY(!s.dropOn(first, fsPath("/r/top.txt"), {QUrl::fromLocalFile(fsPath("/elsewhere/x"))}));
    QVERIFY(!s.dropOn(first, fsPath("/r/b"), {}));
}

VEL_TEST_MAIN(TestUiColumnView)
#include "test_ui_column_view.moc"
