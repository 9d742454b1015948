// What the start-up report looks at to decide that a file list's rows are painted
// complete: pixels, not the model.

#include "../src/ui/painted_rows.h"

#include "testsupport/test_main.h"

#include <QImage>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace {

// Forty rows is more than the 300-pixel-high view can show, so some rows lie below the viewport.
constexpr int rowCount = 40;
constexpr int columnCount = 3;
// A marker row number, resolved inside the test to the last row shown whole; it differs from -1,
// which means no cell is emptied.
constexpr int lastRowOnScreen = -2;

// A table of files as the list shows them: a picture and a name, then two texts.
struct Table
{
    // Declared before the view, so the model is destroyed after the view that uses it.
    QStandardItemModel model{rowCount, columnCount};
    QTableView view;

    Table()
    {
        QPixmap picture(16, 16);
        picture.fill(Qt::darkBlue);
        // Every cell gets content: a picture and a name, a date and a size, so a fully drawn row
        // has ink in each column.
        for (int row = 0; row < rowCount; ++row) {
            model.setItem(row, 0,
                          new QStandardItem(QIcon(picture), QStringLiteral("file %1").arg(row)));
            model.setItem(row, 1, new QStandardItem(QStringLiteral("14 Dec 2026")));
            model.setItem(row, 2, new QStandardItem(QStringLiteral("%1 KB").arg(row)));
        }
        view.setModel(&model);
        view.setIconSize(QSize(16, 16));
        view.setColumnWidth(0, 200);
        view.resize(600, 300);
    }

    // Returns false if the view is never exposed within the hang guard; otherwise it judges a grab
    // of the viewport, with no offset.
    bool complete()
    {
        view.show();
        if (!QTest::qWaitForWindowExposed(&view, TestSupport::hangGuardMs))
            return false;
        return Window::Ui::rowsPaintedComplete(view, view.viewport()->grab().toImage(), QPoint());
    }
};

} // namespace

class TestUiPaintedRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inkIsWhatStandsOutFromTheBackground()
    {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(!Window::Ui::hasInk(image, image.rect()));
        image.setPixel(15, 5, qRgb(0xF0, 0xF0, 0xF0)); // a faint shade is no ink
        QVERIFY(!Window::Ui::hasInk(image, image.rect()));
        image.setPixel(15, 5, qRgb(0, 0, 0));
        QVERIFY(Window::Ui::hasInk(image, image.rect()));
        QVERIFY(Window::Ui::hasInk(image, QRect(10, 0, 30, 10))); // clipped to the picture
        QVERIFY(!Window::Ui::hasInk(image, QRect(0, 0, 10, 10)));
        QVERIFY(!Window::Ui::hasInk(image, QRect(25, 0, 10, 10))); // outside it
        image.fill(Qt::darkGray); // a selected row's background alone is no ink
        QVERIFY(!Window::Ui::hasInk(image, image.rect()));
    }

    // Each row empties at most one cell, or only its picture, optionally hides that column, and
    // gives the expected completeness.
    void rowsCountOnlyWhenEveryShownCellIsDrawn_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("pictureOnly");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("complete");
        // A row of -1 leaves every cell as it is.
        QTest::newRow("all drawn") << -1 << 0 << false << false << true;
        QTest::newRow("a size not yet read") << 3 << 2 << false << false << false;
        QTest::newRow("a date not yet read, last row on screen")
            << lastRowOnScreen << 1 << false << false << false;
        QTest::newRow("a name without its picture") << 0 << 0 << true << false << false;
        // The emptied cell belongs to a hidden column, so it is not shown and the rows still count
        // as complete.
        QTest::newRow("an empty cell of a hidden column") << 3 << 2 << false << true << true;
        // Emptying a cell in the last row does not matter, because that row is below the screen.
        QTest::newRow("a row below the screen") << rowCount - 1 << 2 << false << false << true;
    }

    void rowsCountOnlyWhenEveryShownCellIsDrawn()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, pictureOnly);
        QFETCH(bool, hidden);
        QFETCH(bool, complete);
        Table table;
        table.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table.view, TestSupport::hangGuardMs));
        // Takes the row under the viewport's bottom pixel and steps back one row if it is only
        // partly shown; for example, with 30-pixel rows in a 280-pixel viewport, rowAt(279) gives
        // row 9, whose bottom at 299 passes 280, so row 8 is used.
        if (row == lastRowOnScreen) {
            row = table.view.rowAt(table.view.viewport()->height() - 1);
            if (table.view.visualRect(table.model.index(row, 0)).bottom() >=
                table.view.viewport()->height())
                --row;
        }
        if (row >= 0) {
            // Clearing only the icon keeps the name's text, so the test sees whether a missing
            // picture alone makes the row incomplete.
            if (pictureOnly)
                table.model.item(row, column)->setIcon(QIcon());
            else
                table.model.item(row, column)->setText(QString());
        }
        // The column is hidden after the cell has been edited, and it is called even when hidden
        // is false.
        table.view.setColumnHidden(column, hidden);
        QCOMPARE(table.complete(), complete);
    }

    void anEmptyListIsNotComplete()
    {
        Table table;
        table.model.setRowCount(0);
        // With no rows there is nothing painted to judge, and that counts as incomplete.
        QVERIFY(!table.complete());
    }
};

VEL_TEST_MAIN(TestUiPaintedRows)
#include "test_ui_painted_rows.moc"
