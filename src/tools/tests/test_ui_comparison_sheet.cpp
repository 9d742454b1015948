// The comparison and commit sheets draw their state: the page for each content, the
// lines in order with their markers, the "Show unchanged" box, the Commit button that
// waits for a message, and Esc closing.

#include "tools/commit_presenter.h"
#include "tools/comparison_model.h"
#include "tools/comparison_presenter.h"

#include "testsupport/test_main.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>

using namespace Tools;

namespace {

struct Sheet
{
    QWidget host;
    ComparisonModel *model = new ComparisonModel(
        {QUuid::createUuid(), QStringLiteral("/l/a.txt"), QStringLiteral("/r/b.txt")});
    QPointer<QDialog> sheet = makeComparisonSheet(model, &host);

    Sheet() { sheet->show(); }

    template <typename T> T *find(const char *name) const
    {
        return sheet->findChild<T *>(QString::fromLatin1(name));
    }
};

} // namespace

class TestUiComparisonSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesShowInOrderWithTheirMarkers()
    {
        Sheet s;
        QVERIFY(!s.find<QLabel>("comparisonSummary")->isVisible());
        s.model->apply(QList<DiffLine>{{0, DiffLineKind::Common, QStringLiteral("same")},
                                       {1, DiffLineKind::Removed, QStringLiteral("<b>old</b>")},
                                       {2, DiffLineKind::Added, QString()}});
        auto *lines = s.find<QPlainTextEdit>("diffLines");
        QVERIFY(lines->isVisible());
        QCOMPARE(lines->toPlainText(), QStringLiteral("  same\n- <b>old</b>\n+  "));
        QCOMPARE(lines->document()->findBlockByNumber(0).blockFormat().background().style(),
                 Qt::NoBrush);
        QVERIFY(lines->document()->findBlockByNumber(1).blockFormat().background().style() !=
                Qt::NoBrush);
        QCOMPARE(s.find<QLabel>("comparisonSummary")->text(), QStringLiteral("1 added, 1 removed"));
        QVERIFY(!s.find<QCheckBox>("showUnchanged")->isVisible());
    }

    void unchangedRowsShowWhenTicked()
    {
        Sheet s;
        s.model->apply(
            QList<FolderDiffEntry>{{QStringLiteral("a"), FolderDiffStatus::Identical},
                                   {QStringLiteral("b/c"), FolderDiffStatus::Identical}});
        auto *rows = s.find<QTreeView>("folderRows");
        QVERIFY(s.find<QLabel>("noFolderDifferences")->isVisible());
        auto *box = s.find<QCheckBox>("showUnchanged");
        QVERIFY(box->isVisible());
        box->click();
        QVERIFY(rows->isVisible());
        QCOMPARE(rows->model()->rowCount(), 2);
        QCOMPARE(rows->model()->index(1, 0).data().toString(), QStringLiteral("b/c"));
        QCOMPARE(rows->model()->index(1, 1).data().toString(), QStringLiteral("Identical"));
    }

    void messageReplacesTheLists()
    {
        Sheet s;
        s.model->apply(ComparisonMessage::BinaryDifferent);
        auto *message = s.find<QLabel>("comparisonMessage");
        QVERIFY(message->isVisible());
        QVERIFY(message->text().startsWith(QStringLiteral("Binary files.")));
        QVERIFY(!s.find<QLabel>("comparisonSummary")->isVisible());
    }

    // Long names keep both their ends: the title is shortened in its middle.
    void longTitleIsShortenedInTheMiddle()
    {
        QWidget host;
        const QString left = QStringLiteral("/l/") + QString(200, QLatin1Char('a')) +
                             QStringLiteral("-left-end.txt");
        const QString right = QStringLiteral("/r/") + QString(200, QLatin1Char('b')) +
                              QStringLiteral("-right-end.txt");
        auto *model = new ComparisonModel({QUuid::createUuid(), left, right});
        QPointer<QDialog> sheet = makeComparisonSheet(model, &host);
        sheet->show();
        auto *title = sheet->findChild<QLabel *>(QStringLiteral("comparisonTitle"));
        QVERIFY(sheet->width() < 1000);
        QVERIFY(title->text().startsWith(QLatin1Char('a')));
        QVERIFY(title->text().contains(QChar(0x2026)));
        QVERIFY(title->text().endsWith(QStringLiteral("-right-end.txt")));
        QCOMPARE(title->toolTip(), model->title());
    }

    void escapeCloses()
    {
        Sheet s;
        QSignalSpy finished(s.sheet.data(), &QDialog::finished);
        QTest::keyClick(s.sheet, Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QTRY_VERIFY(!s.sheet);
    }

    void commitWaitsForAMessage()
    {
        QWidget host;
        QList<std::pair<QString, bool>> requested;
        QPointer<QDialog> sheet =
            makeCommitSheet(&host, [&](const QString &message, bool stageAll) {
                requested.append({message, stageAll});
            });
        sheet->show();
        auto *commit = sheet->findChild<QPushButton *>(QStringLiteral("commitButton"));
        auto *message = sheet->findChild<QPlainTextEdit *>(QStringLiteral("commitMessage"));
        QVERIFY(!commit->isEnabled());
        message->setPlainText(QStringLiteral("  \n\t"));
        QVERIFY(!commit->isEnabled());
        message->setPlainText(QStringLiteral("\nFix the thing\n"));
        QVERIFY(commit->isEnabled());
        sheet->findChild<QCheckBox *>(QStringLiteral("stageAll"))->click();
        commit->click();
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested[0].first, QStringLiteral("\nFix the thing\n"));
        QCOMPARE(requested[0].second, false);
        QTRY_VERIFY(!sheet);
    }
};

VEL_TEST_MAIN(TestUiComparisonSheet)
#include "test_ui_comparison_sheet.moc"
