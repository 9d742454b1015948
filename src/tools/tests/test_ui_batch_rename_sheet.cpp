// The batch-rename sheet passes what is typed to its model and hands the pairs on.

#include "../src/ui/batch_rename_sheet.h"

#include "testsupport/test_main.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using Tools::Ui::BatchRenameSheet;

namespace {

// The file name and name are both the part of the path after its last "/".
Core::FileItem sheetItem(const QString &path)
{
    Core::FileItem::Fields f;
    f.path = path;
    f.fileName = f.name = path.section(QLatin1Char('/'), -1);
    return Core::FileItem(f);
}

} // namespace

class TestUiBatchRenameSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typingShowsAndChangeHandsOn()
    {
        // Created on the heap with no parent; the guarded pointer below tracks its deletion.
        auto *sheet =
            new BatchRenameSheet({sheetItem(u"/f/IMG_0042.jpg"_s), sheetItem(u"/f/b.txt"_s)});
        QPointer<BatchRenameSheet> alive(sheet);
        sheet->show();
        QSignalSpy applied(sheet, &BatchRenameSheet::applyRequested);
        QSignalSpy finished(sheet, &QDialog::finished);
        // Found by object name; column 2 of its model holds the new name.
        auto *preview = sheet->findChild<QTableView *>(u"batchRenamePreview"_s);
        const auto newName = [preview](int row) {
            return preview->model()->index(row, 2).data().toString();
        };
        // Before any input, the first file is shown as "File 1.jpg", keeping its extension.
        QCOMPARE(newName(0), u"File 1.jpg"_s);

        // Clicks the group's button with id 2, which switches the sheet to the pattern fields used
        // below.
        sheet->findChild<QButtonGroup *>()->button(2)->click();
        auto *change = sheet->findChild<QPushButton *>(u"batchRenameChange"_s);
        QVERIFY(!change->isEnabled());
        // "(\d+" is an unfinished pattern, so Change stays disabled.
        QTest::keyClicks(sheet->findChild<QLineEdit *>(u"batchRenamePattern"_s), u"(\\d+"_s);
        QVERIFY(!change->isEnabled());
        QTest::keyClicks(sheet->findChild<QLineEdit *>(u"batchRenamePattern"_s), u")"_s);
        QTest::keyClicks(sheet->findChild<QLineEdit *>(u"batchRenameTemplate"_s), u"#$1"_s);
        // $1 becomes the captured digits 0042. b.txt has no digits, so its name stays the same.
        QCOMPARE(newName(0), u"IMG_#0042.jpg"_s);
        QCOMPARE(newName(1), u"b.txt"_s);
        QVERIFY(change->isEnabled());

        // Return in the template field accepts the sheet. It finishes once and emits one list of
        // (path, new name) pairs for every file, unchanged ones included.
        QTest::keyClick(sheet->findChild<QLineEdit *>(u"batchRenameTemplate"_s), Qt::Key_Return);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(applied.size(), 1);
        const auto pairs = applied.first().first().value<QList<QPair<QString, QString>>>();
        QCOMPARE(pairs, (QList<QPair<QString, QString>>{{u"/f/IMG_0042.jpg"_s, u"IMG_#0042.jpg"_s},
                                                        {u"/f/b.txt"_s, u"b.txt"_s}}));
        // After accepting, the sheet is expected to be deleted, which clears the guarded pointer.
        VEL_TRY_VERIFY(!alive);
    }

    void escapeCancels()
    {
        auto *sheet = new BatchRenameSheet({sheetItem(u"/f/a"_s), sheetItem(u"/f/b"_s)});
        sheet->show();
        QSignalSpy applied(sheet, &BatchRenameSheet::applyRequested);
        QSignalSpy finished(sheet, &QDialog::finished);
        // Escape finishes the sheet without emitting applyRequested.
        QTest::keyClick(sheet->findChild<QLineEdit *>(u"batchRenameBase"_s), Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(applied.size(), 0);
    }
};

VEL_TEST_MAIN(TestUiBatchRenameSheet)
#include "test_ui_batch_rename_sheet.moc"
