// The comparison and commit sheets draw their state: the page for each content, the
// lines in order with their markers and only as far as they show, the "Show unchanged"
// box, the Commit button that waits for a message, Esc closing, and a new interface
// language reaching a sheet that is open.

#include "tools/commit_presenter.h"
#include "tools/comparison_model.h"
#include "tools/comparison_presenter.h"

#include "testsupport/interface_language.h"
#include "testsupport/test_main.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextItem>
#include <QTreeView>

using namespace Tools;

namespace {

// Fields are initialised in declaration order, so the host widget exists before the sheet is made
// with it, and the model before the sheet is made over it.
struct Sheet
{
    QWidget host;
    ComparisonModel *model = new ComparisonModel(
        {QUuid::createUuid(), QStringLiteral("/l/a.txt"), QStringLiteral("/r/b.txt")});
    // A QPointer turns null once the dialog is destroyed, which lets the tests see a closed sheet
    // go away.
    QPointer<QDialog> sheet = makeComparisonSheet(model, &host);

    // Shown at once, because isVisible() on any child stays false while its window is hidden.
    Sheet() { sheet->show(); }

    // Looks a child up by object name anywhere under the sheet; a name that matches nothing gives
    // nullptr.
    template <typename T> T *find(const char *name) const
    {
        return sheet->findChild<T *>(QString::fromLatin1(name));
    }

    // Starts a run and hands the result the generation that begin() just gave, so the result
    // belongs to the run now under way.
    void apply(ComparisonResult result)
    {
        model->apply(model->begin().generation, std::move(result));
    }
};

// A paint device that keeps the texts drawn on it, in order, and draws nothing.
class TextRecorder : public QPaintDevice, private QPaintEngine
{
public:
    // AllFeatures claims every engine feature, so QPainter calls drawTextItem itself rather than
    // emulating text through other calls.
    explicit TextRecorder(QSize size) : QPaintEngine(AllFeatures), m_size(size) {}

    // One entry for each drawTextItem call, in drawing order; a row drawn in pieces, such as a
    // marker and its text, gives several entries.
    QStringList texts;

    // The device is its own engine: this object seen as its private QPaintEngine base, with const
    // removed because paintEngine() is const but the painter needs an engine it can change.
    QPaintEngine *paintEngine() const override
    {
        return const_cast<QPaintEngine *>(static_cast<const QPaintEngine *>(this));
    }

private:
    // Starting and ending always succeed, so render() goes ahead and paints.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    // Pixmaps and polygons are required overrides that draw nothing here.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    // Keeps only the characters of each text run; its position and font are dropped.
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts += item.text(); }
    Type type() const override { return User; }

    // Fixed answers for resolution, depth and pixel ratio (96 dpi, 32 bits, ratio 1) give the
    // painter the same plain device on any screen; the size is the one handed in.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With a ratio of 1, the scaled ratio is simply the scale factor itself.
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

    QSize m_size;
};

// The texts the lines view draws as it stands.
QStringList drawnTexts(QAbstractScrollArea *view)
{
    // The recorder is the viewport's size, so only what the viewport would show is painted into
    // it.
    TextRecorder recorder(view->viewport()->size());
    view->viewport()->render(&recorder);
    return recorder.texts;
}

} // namespace

class TestUiComparisonSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesShowInOrderWithTheirMarkers()
    {
        Sheet s;
        // No summary is shown before any result has come in.
        QVERIFY(!s.find<QLabel>("comparisonSummary")->isVisible());
        // One row of each kind: a common line, a removed line whose text looks like markup, and an
        // added line that is empty.
        s.apply(DiffRows({{0, DiffLineKind::Common, QStringLiteral("same")},
                          {1, DiffLineKind::Removed, QStringLiteral("<b>old</b>")},
                          {2, DiffLineKind::Added, QString()}}));
        auto *lines = s.find<QAbstractScrollArea>("diffLines");
        QVERIFY(lines->isVisible());
        // The common line has no marker; the markup is drawn as plain characters; the empty added
        // line draws only its "+".
        QCOMPARE(drawnTexts(lines),
                 QStringList({QStringLiteral("same"), QStringLiteral("-"),
                              QStringLiteral("<b>old</b>"), QStringLiteral("+")}));
        // The common line is left out of the count.
        QCOMPARE(s.find<QLabel>("comparisonSummary")->text(), QStringLiteral("1 added, 1 removed"));
        // The box is only for folder comparisons (see the next test but one), so it is hidden
        // beside lines.
        QVERIFY(!s.find<QCheckBox>("showUnchanged")->isVisible());
        QTest::keySequence(lines, QKeySequence::SelectAll);
        QTest::keySequence(lines, QKeySequence::Copy);
        // The three texts joined with newlines, markers left out: "same", "<b>old</b>" and the
        // empty added line give "same\n<b>old</b>\n".
        VEL_TRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("same\n<b>old</b>\n"));
    }

    // A line of millions of characters is drawn only as far as it shows, and scrolls
    // sideways to its end.
    void longLineIsDrawnOnlyAsFarAsItShows()
    {
        Sheet s;
        // 2,000,003 characters, ending in "END" so that its last part can be told apart from the
        // rest.
        QString longLine(2000000, QLatin1Char('x'));
        longLine += QStringLiteral("END");
        s.apply(DiffRows({{0, DiffLineKind::Removed, longLine},
                          {1, DiffLineKind::Added, QStringLiteral("short")}}));
        auto *lines = s.find<QAbstractScrollArea>("diffLines");
        QVERIFY(lines->isVisible());
        // How many digit widths fit across the viewport, for example an 800 px viewport with an 8
        // px digit gives 100 columns.
        const qsizetype fits =
            lines->viewport()->width() / lines->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        // Any single drawn text longer than the visible columns plus 4 (104 in the example) fails
        // the test and reports its length.
        const auto checkBounded = [&](const QStringList &texts) {
            for (const QString &text : texts)
                QVERIFY2(text.size() <= fits + 4, qPrintable(QString::number(text.size())));
        };
        const QStringList start = drawnTexts(lines);
        checkBounded(start);
        QVERIFY(start.contains(QStringLiteral("short")));
        // Scrolled fully to the right, the end of the long line must be drawn, still cut to the
        // visible width.
        lines->horizontalScrollBar()->setValue(lines->horizontalScrollBar()->maximum());
        const QStringList end = drawnTexts(lines);
        checkBounded(end);
        QVERIFY(std::any_of(end.cbegin(), end.cend(), [](const QString &text) {
            return text.endsWith(QStringLiteral("xEND"));
        }));
    }

    void unchangedRowsShowWhenTicked()
    {
        Sheet s;
        // Both entries are Identical; the second one is nested, so the test can see how a nested
        // path is shown.
        s.apply(QList<FolderDiffEntry>{{QStringLiteral("a"), FolderDiffStatus::Identical},
                                       {QStringLiteral("b/c"), FolderDiffStatus::Identical}});
        auto *rows = s.find<QTreeView>("folderRows");
        // With nothing but identical entries and the box unticked, the "no differences" label
        // stands in place of the rows.
        QVERIFY(s.find<QLabel>("noFolderDifferences")->isVisible());
        auto *box = s.find<QCheckBox>("showUnchanged");
        QVERIFY(box->isVisible());
        // Ticking the box brings both rows in.
        box->click();
        QVERIFY(rows->isVisible());
        QCOMPARE(rows->model()->rowCount(), 2);
        // The nested entry is shown by its whole relative path in the first column and its status
        // text in the second.
        QCOMPARE(rows->model()->index(1, 0).data().toString(), QStringLiteral("b/c"));
        QCOMPARE(rows->model()->index(1, 1).data().toString(), QStringLiteral("Identical"));
    }

    void messageReplacesTheLists()
    {
        Sheet s;
        // A message result in place of rows or entries.
        s.apply(ComparisonMessage::BinaryDifferent);
        auto *message = s.find<QLabel>("comparisonMessage");
        QVERIFY(message->isVisible());
        QVERIFY(message->text().startsWith(QStringLiteral("Binary files.")));
        // The message takes the place of the summary as well as of the lists.
        QVERIFY(!s.find<QLabel>("comparisonSummary")->isVisible());
    }

    // Long names keep both their ends: the title is shortened in its middle.
    void longTitleIsShortenedInTheMiddle()
    {
        // Built by hand rather than with Sheet, so that the model gets long paths.
        QWidget host;
        // Each name is 200 repeated letters followed by a distinct ending, about 217 characters
        // for each path.
        const QString left = QStringLiteral("/l/") + QString(200, QLatin1Char('a')) +
                             QStringLiteral("-left-end.txt");
        const QString right = QStringLiteral("/r/") + QString(200, QLatin1Char('b')) +
                              QStringLiteral("-right-end.txt");
        auto *model = new ComparisonModel({QUuid::createUuid(), left, right});
        QPointer<QDialog> sheet = makeComparisonSheet(model, &host);
        sheet->show();
        auto *title = sheet->findChild<QLabel *>(QStringLiteral("comparisonTitle"));
        // The sheet stays narrower than 1000 px even though the names are long.
        QVERIFY(sheet->width() < 1000);
        // The title starts with the left file's name, not its folder, holds an ellipsis (U+2026)
        // somewhere, and keeps the right file's ending whole.
        QVERIFY(title->text().startsWith(QLatin1Char('a')));
        QVERIFY(title->text().contains(QChar(0x2026)));
        QVERIFY(title->text().endsWith(QStringLiteral("-right-end.txt")));
        // The full title can still be read in the tooltip.
        QCOMPARE(title->toolTip(), model->title());
    }

    // Esc closes the sheet, which stops the comparison under way.
    void escapeClosesAndStops()
    {
        Sheet s;
        // The run is started by hand, so the test holds its stop token.
        const ComparisonRun run = s.model->begin();
        QSignalSpy finished(s.sheet.data(), &QDialog::finished);
        QTest::keyClick(s.sheet, Qt::Key_Escape);
        // Esc finishes the dialog exactly once.
        QCOMPARE(finished.size(), 1);
        // Closing asks the run that was under way to stop.
        QVERIFY(run.stop.stop_requested());
        // The sheet is deleted after it closes, which clears the QPointer.
        VEL_TRY_VERIFY(!s.sheet);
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
        // A message of only spaces, a newline and a tab still leaves Commit disabled.
        message->setPlainText(QStringLiteral("  \n\t"));
        QVERIFY(!commit->isEnabled());
        message->setPlainText(QStringLiteral("\nFix the thing\n"));
        QVERIFY(commit->isEnabled());
        // The box starts ticked, so this click turns "stage all" off; the request therefore
        // carries false.
        sheet->findChild<QCheckBox *>(QStringLiteral("stageAll"))->click();
        commit->click();
        QCOMPARE(requested.size(), 1);
        // The message is handed on exactly as typed, with its surrounding newlines not trimmed.
        QCOMPARE(requested[0].first, QStringLiteral("\nFix the thing\n"));
        QCOMPARE(requested[0].second, false);
        // The sheet goes away after a commit.
        VEL_TRY_VERIFY(!sheet);
    }

    // A sheet left open while the user picks another language shows the new one, the
    // model's texts (message, states of rows) as well as its own.
    void openSheetsFollowANewLanguage()
    {
        // Switches the interface language for this test only.
        TestSupport::InterfaceLanguage language;
        // Three sheets are open before the switch: one showing a message, one showing folder rows,
        // and a commit sheet.
        Sheet message;
        message.apply(ComparisonMessage::BinaryDifferent);
        Sheet folders;
        folders.apply(QList<FolderDiffEntry>{{QStringLiteral("a"), FolderDiffStatus::OnlyLeft}});
        QWidget host;
        QPointer<QDialog> commit = makeCommitSheet(&host, [](const QString &, bool) {});
        commit->show();
        // Checked in English first, so the later comparison proves the text really changed.
        QCOMPARE(commit->findChild<QPushButton *>(QStringLiteral("commitButton"))->text(),
                 QStringLiteral("Commit"));

        language.apply(Core::AppLanguage::Ja);
        // The label now equals the model's own message text in the new language, so it is read
        // again from the model rather than kept.
        QCOMPARE(message.find<QLabel>("comparisonMessage")->text(),
                 ComparisonModel::messageText(ComparisonMessage::BinaryDifferent));
        QVERIFY(message.find<QLabel>("comparisonMessage")->text().startsWith(u"バイナリ"));
        QCOMPARE(message.find<QPushButton>("closeComparison")->text(), QStringLiteral("閉じる"));
        QCOMPARE(folders.find<QCheckBox>("showUnchanged")->text(), QStringLiteral("同一も表示"));
        // The status of a row that is already shown is translated too, not only the sheet's own
        // labels.
        QCOMPARE(folders.find<QTreeView>("folderRows")->model()->index(0, 1).data().toString(),
                 QStringLiteral("左だけ"));
        QCOMPARE(commit->windowTitle(), QStringLiteral("変更をコミット"));
        QCOMPARE(commit->findChild<QPushButton *>(QStringLiteral("commitButton"))->text(),
                 QStringLiteral("コミット"));
        QCOMPARE(commit->findChild<QCheckBox *>(QStringLiteral("stageAll"))->text(),
                 QStringLiteral("すべての変更をステージしてからコミットする"));
        // The commit sheet is closed by hand; the two Sheet fixtures are cleaned up when the test
        // ends.
        commit->close();
    }
};

VEL_TEST_MAIN(TestUiComparisonSheet)
#include "test_ui_comparison_sheet.moc"
