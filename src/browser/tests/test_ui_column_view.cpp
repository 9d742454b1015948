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

QString p(const char *path)
{
    return QString::fromUtf8(path);
}

// A tab rooted at /r showing /r/a in the column view mode.
struct Shown
{
    Fixture f;
    std::unique_ptr<Browser::FileBrowserView> view;
    std::unique_ptr<ColumnView> columns;

    Shown()
    {
        App::Settings::viewMode.write(f.settings.defaults, QStringLiteral("column"));
        f.disk[p("/r")] = {item(p("/r/a"), true), item(p("/r/b"), true), item(p("/r/top.txt"))};
        f.disk[p("/r/a")] = {item(p("/r/a/note.md"), false, 2048)};
        f.disk[p("/r/b")] = {item(p("/r/b/x"))};
        view = f.browser(p("/r"), p("/r/a"));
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
                      s.rowCenter(s.columns->columns().at(1), p("/r/a/note.md")));
    QCOMPARE(s.view->selection(), QSet<QString>{p("/r/a/note.md")});
    QVERIFY(s.columns->preview());
    QCOMPARE(s.columns->preview()->findChild<QLabel *>(QStringLiteral("columnPreviewName"))->text(),
             p("note.md"));
}

void TestUiColumnView::clickingAFolderOpensItsColumn()
{
    Shown s;
    ColumnList *first = s.columns->columns().at(0);
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, s.rowCenter(first, p("/r/b")));
    QCOMPARE(s.view->currentFolder(), p("/r/b"));
    QCOMPARE(s.columns->columns().size(), 2);
    QCOMPARE(s.columns->columns().at(1)->columnModel().folder(), p("/r/b"));
    QCOMPARE(s.columns->columns().at(0), first); // the root's column stays
    QVERIFY(first->columnModel()
                .data(first->model()->index(first->columnModel().rowOf(p("/r/b")), 0),
                      Browser::Ui::ColumnModel::HighlightedRole)
                .toBool());
    // Ctrl-click changes nothing.
    QTest::mouseClick(first->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      s.rowCenter(first, p("/r/a")));
    QCOMPARE(s.view->currentFolder(), p("/r/b"));
}

// A drop that moves nothing must not tell the drag source that its items moved: the
// source would then remove them.
void TestUiColumnView::dropIsRefusedUnlessSomethingMoves()
{
    Shown s;
    ColumnList *first = s.columns->columns().at(0);
    QVERIFY(!s.dropOn(first, p("/r/top.txt"), {QUrl::fromLocalFile(p("/elsewhere/x"))}));
    QVERIFY(!s.dropOn(first, p("/r/b"), {}));
}

VEL_TEST_MAIN(TestUiColumnView)
#include "test_ui_column_view.moc"
