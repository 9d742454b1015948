#include "../src/ui/column_list.h"
#include "../src/ui/column_view.h"
#include "../src/ui/icon_grid_model.h"
#include "app/app_settings.h"
#include "browser/browser_location.h"
#include "browser_fixture.h"
#include "core/thumbnailer.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTest>

using namespace BrowserTest;
using namespace Qt::Literals::StringLiterals;
using Browser::Ui::ColumnList;
using Browser::Ui::ColumnView;

namespace {

// Sends a drag of `urls` into a column and drops it at a point; returns what the source is
// told was done.
Qt::DropAction dropAt(ColumnList *column, QPointF at, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const Qt::DropActions allowed = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(at.toPoint(), allowed, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(column->viewport(), &enter);
    QDropEvent drop(at, allowed, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(column->viewport(), &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// A tab rooted at /r showing /r/a in the column view mode.
struct ShownColumns
{
    // Every thumbnail is a red square, so a picture shows whether it is one.
    Core::Thumbnailer thumbnails{[](const QString &, int edge) {
                                     QImage image(edge, edge, QImage::Format_RGB32);
                                     image.fill(Qt::red);
                                     return std::optional<QImage>(image);
                                 },
                                 1};
    Fixture f;
    std::unique_ptr<Browser::FileBrowserView> view;
    std::unique_ptr<Browser::Ui::ItemPicturesModel> pictures;
    std::unique_ptr<ColumnView> columns;

    // The tab's root is `top` (the listing is the fixture's; drops reach the real disk).
    explicit ShownColumns(const QString &top = fsPath("/r"))
    {
        App::Settings::viewMode.write(f.settings.defaults, QStringLiteral("column"));
        f.disk[top] = {item(top + u"/a"_s, true), item(top + u"/b"_s, true),
                       item(top + u"/top.txt"_s)};
        f.disk[top + u"/a"_s] = {item(top + u"/a/note.md"_s, false, 2048)};
        f.disk[top + u"/b"_s] = {item(top + u"/b/x"_s)};
        view = f.browser(top, top + u"/a"_s);
        view->reload(false);
        f.queue.finishAll();
        pictures = std::make_unique<Browser::Ui::ItemPicturesModel>(*view, &thumbnails, nullptr);
        columns = std::make_unique<ColumnView>(*view, *pictures);
        columns->resize(900, 400);
        columns->show();
        QVERIFY(QTest::qWaitForWindowExposed(columns.get(), TestSupport::hangGuardMs));
        f.queue.finishAll(); // the columns not listed before are listed off the main thread
    }

    QPoint rowCenter(ColumnList *column, const QString &id) const
    {
        const int row = column->columnModel().rowOf(id);
        return column->visualRect(column->model()->index(row, 0)).center();
    }

    // Sends a drop of `urls` onto a row; returns what the source is told was done.
    Qt::DropAction dropOn(ColumnList *column, const QString &id, const QList<QUrl> &urls)
    {
        return dropAt(column, rowCenter(column, id), urls);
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
    void aDropWhoseAnswerIsLateIsStillCarriedOut();
    void rowsAndPreviewShowThumbnails();
};

void TestUiColumnView::oneColumnPerFolderAndAPreviewForAFile()
{
    ShownColumns s;
    QCOMPARE(s.columns->columns().size(), 2);
    QCOMPARE(s.columns->columns().at(1)->model()->rowCount(), 1);
    QVERIFY(!s.columns->preview());
    QTest::mouseClick(s.columns->columns().at(1)->viewport(), Qt::LeftButton, {},
                      s.rowCenter(s.columns->columns().at(1), fsPath("/r/a/note.md")));
    QCOMPARE(s.view->selection().ids(), QSet<QString>{fsPath("/r/a/note.md")});
    QVERIFY(s.columns->preview());
    QCOMPARE(s.columns->preview()->findChild<QLabel *>(QStringLiteral("columnPreviewName"))->text(),
             fsPath("note.md"));
}

void TestUiColumnView::clickingAFolderOpensItsColumn()
{
    ShownColumns s;
    ColumnList *first = s.columns->columns().at(0);
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, s.rowCenter(first, fsPath("/r/b")));
    s.f.queue.finishAll(); // the new column is listed off the main thread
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
    ShownColumns s;
    ColumnList *first = s.columns->columns().at(0);
    QVERIFY(s.dropOn(first, fsPath("/r/top.txt"), {QUrl::fromLocalFile(fsPath("/elsewhere/x"))}) !=
            Qt::MoveAction);
    QCOMPARE(s.dropOn(first, fsPath("/r/b"), {}), Qt::IgnoreAction);
}

// On a busy machine the answer for a drop may come after the drop: the drop is taken
// ("copied", so that the source keeps its items whatever the answer) and carried out once
// the answer is in; one that the answer refuses says so in the status bar.
void TestUiColumnView::aDropWhoseAnswerIsLateIsStillCarriedOut()
{
    TestSupport::TempTree tree;
    const QString top = tree.folder(u"r"_s);
    const QString photo = tree.file(u"elsewhere/photo.jpg"_s, "picture");
    const QString kept = tree.file(u"r/b/x"_s, "kept");
    ShownColumns s(top);
    ColumnList *first = s.columns->columns().at(0);
    // The background work (the fixture's queue) has not run: the drop's answer is not in.
    QCOMPARE(s.dropOn(first, top + u"/b"_s, {QUrl::fromLocalFile(photo)}), Qt::CopyAction);
    QVERIFY(QFile::exists(photo));
    s.f.queue.finishAll();
    QCOMPARE(tree.read(u"r/b/photo.jpg"_s), QByteArray("picture"));
    QVERIFY(!QFile::exists(photo));
    QVERIFY(s.view->location().notice().isEmpty());

    QCOMPARE(s.dropOn(first, top + u"/b"_s, {QUrl::fromLocalFile(kept)}), Qt::CopyAction);
    s.f.queue.finishAll();
    QCOMPARE(tree.read(u"r/b/x"_s), QByteArray("kept"));
    QVERIFY(!s.view->location().notice().isEmpty());
}

namespace {

bool isThumbnail(const QPixmap &picture)
{
    return !picture.isNull() && picture.toImage().pixelColor(
                                    picture.width() / 2, picture.height() / 2) == QColor(Qt::red);
}

} // namespace

// Rows of every column show their items' thumbnails, also in the columns of enclosing
// folders; the preview shows the selected file's.
void TestUiColumnView::rowsAndPreviewShowThumbnails()
{
    ShownColumns s;
    const auto rowPicture = [&](int column, const char *path) {
        ColumnList *list = s.columns->columns().at(column);
        const int row = list->columnModel().rowOf(fsPath(path));
        return list->model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>();
    };
    QVERIFY(!rowPicture(0, "/r/a").isNull()); // a folder shows its icon
    VEL_TRY_VERIFY(isThumbnail(rowPicture(1, "/r/a/note.md")));
    VEL_TRY_VERIFY(isThumbnail(rowPicture(0, "/r/top.txt")));
    s.view->selection().set({fsPath("/r/a/note.md")});
    QVERIFY(s.columns->preview());
    auto *picture =
        s.columns->preview()->findChild<QLabel *>(QStringLiteral("columnPreviewPicture"));
    VEL_TRY_VERIFY(isThumbnail(picture->pixmap()));
    QVERIFY(picture->pixmap().deviceIndependentSize().width() <= 180);
}

VEL_TEST_MAIN(TestUiColumnView)
#include "test_ui_column_view.moc"
