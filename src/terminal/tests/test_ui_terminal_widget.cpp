/*
 * Tests for the terminal widget that draws an emulator's screen and passes input to a program.
 * Each test builds a `WidgetFixture`, whose widget shows a 40 by 6 grid; the program is a fake
 * pseudo terminal. Output is pushed into that fake, and the test checks the emulator state, the
 * widget's pixels or the bytes written back. `PaintWatch` is an event filter that adds up the
 * regions of paint events, so a test can see which rows a change repainted. Some tests change
 * application-wide state (layout direction, active window, clipboard); the layout-direction change
 * is undone by a scope guard.
 */
#include "terminal/ui/terminal_widget.h"

#include "terminal/shell_session.h"
#include "widget_fixture.h"

#include "testsupport/test_main.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QPaintEvent>
#include <QScopeGuard>

#include <cstdlib>

using namespace Terminal;
using Terminal::Ui::TerminalWidget;

namespace {

// Gathers the regions a widget is asked to paint.
class PaintWatch : public QObject
{
public:
    // Accumulates into the caller's region, which must outlive the watch; the filter is installed
    // for the watch's whole life.
    PaintWatch(QWidget &widget, QRegion &painted) : m_painted(painted)
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false lets each paint event go on to the widget, so watching changes nothing
        // that is drawn.
        return false;
    }

private:
    QRegion &m_painted;
};

} // namespace

class TestUiTerminalWidget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sizeFollowsTheWidget();
    void theShellStartsAtTheSizeItIsShownAt();
    void keysGoToTheProgram();
    void copyAndPasteUseControlShift();
    void selectionAndMiddleClickUseTheSelectionClipboard();
    void focusChangesReachTheProgramWhenAsked();
    void mouseSelectsCharactersWordsAndLines();
    void wheelScrollsBackOnlyOnThePrimaryScreen();
    void committedInputMethodTextIsSent();
    void cellsArePaintedInTheirColours();
    void rowsRunLeftToRightInsideTheMargin();
    void outputRepaintsOnlyTheRowsItChanged();
    void everyPixelIsPaintedWithoutClearingFirst_data();
    void everyPixelIsPaintedWithoutClearingFirst();
    void blockCursorShowsItsCharacter_data();
    void blockCursorShowsItsCharacter();
};

void TestUiTerminalWidget::sizeFollowsTheWidget()
{
    WidgetFixture fixture;
    // The fixture's widget size yields 40 columns by 6 rows, and that same size was the last one
    // sent to the pseudo terminal.
    QCOMPARE(fixture.emulator.columns(), 40);
    QCOMPARE(fixture.emulator.rows(), 6);
    QCOMPARE(fixture.terminal.resizes().last(), QSize(40, 6));
}

void TestUiTerminalWidget::theShellStartsAtTheSizeItIsShownAt()
{
    auto *terminal = new Platform::FakePseudoTerminal;
    ShellSession session{std::unique_ptr<Platform::PseudoTerminal>(terminal)};
    // With an hour to wait, only a size from a shown widget can start the shell in this test.
    session.startWhenSized({}, std::chrono::hours(1));
    QVERIFY(!terminal->isRunning());
    // A new widget and its font, before any layout gave it a size: nothing reaches the
    // program, which has not started.
    TerminalWidget widget(session.emulator(), &session.bridge());
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    widget.setTerminalFont(font);
    QVERIFY(!terminal->isRunning());
    QVERIFY(terminal->resizes().isEmpty());

    const QSizeF cell = widget.cellSize();
    const qreal margins = 2 * TerminalWidget::textMargin;
    // The widget is 57 × 13 cells plus both margins plus one pixel, so rounding `cellSize` to
    // whole pixels cannot leave room for only 56 columns or 12 rows.
    widget.resize(QSizeF(57 * cell.width() + margins, 13 * cell.height() + margins).toSize() +
                  QSize(1, 1));
    widget.show();
    QVERIFY(terminal->isRunning());
    QCOMPARE(terminal->lastStart().columns, 57);
    QCOMPARE(terminal->lastStart().rows, 13);

    // Nobody shows it: the shell starts all the same, at the size it has.
    auto *unseen = new Platform::FakePseudoTerminal;
    ShellSession alone{std::unique_ptr<Platform::PseudoTerminal>(unseen)};
    // With no widget and a 10 ms wait, the shell starts at its default width, which the check
    // after it pins at 80 columns.
    alone.startWhenSized({}, std::chrono::milliseconds(10));
    VEL_TRY_VERIFY(unseen->isRunning());
    QCOMPARE(unseen->lastStart().columns, 80);
}

void TestUiTerminalWidget::keysGoToTheProgram()
{
    WidgetFixture fixture;
    QTest::keyClick(&fixture.widget, Qt::Key_A);
    QTest::keyClick(&fixture.widget, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&fixture.widget, Qt::Key_Tab);
    QTest::keyClick(&fixture.widget, Qt::Key_Up);
    QTest::keyClick(&fixture.widget, Qt::Key_Return);
    // Each key maps to its byte: "a", Ctrl+C as 0x03, Tab as a tab, Up as ESC [ A, Return as a
    // carriage return.
    QCOMPARE(fixture.terminal.written(), QByteArray("a\x03\t\x1b[A\r"));
}

void TestUiTerminalWidget::copyAndPasteUseControlShift()
{
    WidgetFixture fixture;
    // ESC [ ?2004h turns on bracketed paste, so the paste below is framed by ESC [200~ and ESC
    // [201~.
    fixture.terminal.pushOutput("copy me\x1b[?2004h");
    // A line selection from cell (0, 0) takes the whole first row; the copied text is "copy me"
    // with no trailing blanks.
    fixture.emulator.startSelection({0, 0}, SelectionUnit::Line);
    QTest::keyClick(&fixture.widget, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copy me"));

    QGuiApplication::clipboard()->setText(QStringLiteral("ls\n"));
    QTest::keyClick(&fixture.widget, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[200~ls\n\x1b[201~"));
}

void TestUiTerminalWidget::selectionAndMiddleClickUseTheSelectionClipboard()
{
    WidgetFixture fixture;
    fixture.terminal.pushOutput("echo hi\x1b[?2004h");
    QGuiApplication::clipboard()->setText(QStringLiteral("pwd\n"));
    // The test platform has no X selection: the middle button and Shift+Insert find
    // nothing to paste, and never take the clipboard instead.
    QTest::mouseClick(&fixture.widget, Qt::MiddleButton, {}, fixture.cellCentre(2, 1));
    QTest::keyClick(&fixture.widget, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(fixture.terminal.written(), QByteArray());

    // With the clipboard standing in for the X selection.
    fixture.widget.setSelectionClipboard(QClipboard::Clipboard);
    QTest::mousePress(&fixture.widget, Qt::LeftButton, {}, fixture.cellCentre(0, 0));
    QTest::mouseMove(&fixture.widget, fixture.cellCentre(3, 0));
    QTest::mouseRelease(&fixture.widget, Qt::LeftButton, {}, fixture.cellCentre(3, 0));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("echo"));
    // The double click on column 6 selects the word "hi" and replaces "echo" in the clipboard.
    QTest::mouseDClick(&fixture.widget, Qt::LeftButton, {}, fixture.cellCentre(6, 0));
    QTest::mouseRelease(&fixture.widget, Qt::LeftButton, {}, fixture.cellCentre(6, 0));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hi"));

    // Pasted as Ctrl+Shift+V pastes: bracketed, and without the controls that could end
    // the paste early.
    QGuiApplication::clipboard()->setText(QStringLiteral("rm\x1b[201~ -rf\n"));
    QTest::mouseClick(&fixture.widget, Qt::MiddleButton, {}, fixture.cellCentre(2, 1));
    // The ESC of the embedded end marker is dropped, leaving "[201~" as plain text, so only the
    // outer marker closes the paste; the newline is kept.
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[200~rm[201~ -rf\n\x1b[201~"));
    // Cleared so the Shift+Insert paste can be compared on its own.
    fixture.terminal.clearWritten();
    QTest::keyClick(&fixture.widget, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[200~rm[201~ -rf\n\x1b[201~"));
}

void TestUiTerminalWidget::focusChangesReachTheProgramWhenAsked()
{
    WidgetFixture fixture;
    QApplication::setActiveWindow(&fixture.widget);
    fixture.widget.setFocus();
    VEL_TRY_VERIFY(fixture.widget.hasFocus());
    fixture.widget.clearFocus();
    // Until the program asks, focus changes write nothing.
    QCOMPARE(fixture.terminal.written(), QByteArray());

    fixture.terminal.pushOutput("\x1b[?1004h");
    fixture.widget.setFocus();
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[I"));
    // Another window takes the keyboard, and gives it back.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    VEL_TRY_VERIFY(!fixture.widget.hasFocus());
    QApplication::setActiveWindow(&fixture.widget);
    VEL_TRY_VERIFY(fixture.widget.hasFocus());
    // Setting the focus gave the first ESC [ I; losing the window gave ESC [ O and winning it back
    // gave a second ESC [ I.
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[I\x1b[O\x1b[I"));
    // A context menu takes the focus for a moment only.
    QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(&fixture.widget, &popupOut);
    QFocusEvent popupIn(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(&fixture.widget, &popupIn);
    // Focus events with the popup reason add nothing.
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[I\x1b[O\x1b[I"));
}

void TestUiTerminalWidget::mouseSelectsCharactersWordsAndLines()
{
    WidgetFixture fixture;
    fixture.terminal.pushOutput("echo /tmp/some-file done");
    QTest::mousePress(&fixture.widget, Qt::LeftButton, {}, fixture.cellCentre(0, 0));
    QTest::mouseMove(&fixture.widget, fixture.cellCentre(3, 0));
    QTest::mouseRelease(&fixture.widget, Qt::LeftButton, {}, fixture.cellCentre(3, 0));
    QCOMPARE(fixture.emulator.selectedText(), QStringLiteral("echo"));

    // Column 8 falls inside "/tmp/some-file", which spans columns 5 to 18; the word reaches across
    // "/" and "-".
    QTest::mouseDClick(&fixture.widget, Qt::LeftButton, {}, fixture.cellCentre(8, 0));
    QCOMPARE(fixture.emulator.selectedText(), QStringLiteral("/tmp/some-file"));
    // A press just after the double click acts as a third click and takes the whole line.
    QTest::mousePress(&fixture.widget, Qt::LeftButton, {}, fixture.cellCentre(8, 0));
    QCOMPARE(fixture.emulator.selectedText(), QStringLiteral("echo /tmp/some-file done"));
}

void TestUiTerminalWidget::wheelScrollsBackOnlyOnThePrimaryScreen()
{
    WidgetFixture fixture;
    // Twenty lines on a six-row screen leave lines in the scrollback.
    for (int line = 0; line < 20; ++line)
        fixture.terminal.pushOutput("line\r\n");
    const QPoint centre = fixture.cellCentre(5, 2);
    QWheelEvent up(centre, fixture.widget.mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&fixture.widget, &up);
    // One notch of 120 scrolls the view back three lines and sends the program nothing.
    QCOMPARE(fixture.widget.scrollOffset(), 3);
    QCOMPARE(fixture.terminal.written(), QByteArray());

    // Typing brings the live screen back.
    QTest::keyClick(&fixture.widget, Qt::Key_X);
    QCOMPARE(fixture.widget.scrollOffset(), 0);

    // ESC [ ?1049h switches to the alternate screen; clearing drops the "x" typed above.
    fixture.terminal.pushOutput("\x1b[?1049h");
    fixture.terminal.clearWritten();
    QApplication::sendEvent(&fixture.widget, &up);
    QCOMPARE(fixture.widget.scrollOffset(), 0);
    // With no scrollback to show, the same notch becomes three cursor-up sequences sent to the
    // program, and the view does not move.
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[A\x1b[A\x1b[A"));
}

void TestUiTerminalWidget::committedInputMethodTextIsSent()
{
    WidgetFixture fixture;
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(&fixture.widget, &event);
    // The committed text reaches the program as UTF-8.
    QCOMPARE(fixture.terminal.written(), QStringLiteral("日本").toUtf8());
}

void TestUiTerminalWidget::cellsArePaintedInTheirColours()
{
    WidgetFixture fixture;
    // Cells 0–1 get palette colour 1 as background, cells 2–3 the direct colour 10, 200, 30; cell
    // 10 is left untouched.
    fixture.terminal.pushOutput("\x1b[41m  \x1b[0m\x1b[48;2;10;200;30m  ");
    const QImage image = fixture.widget.grab().toImage();
    const QSizeF cell = fixture.widget.cellSize();
    // Samples the centre of a cell on the first row, measured from the text margin.
    const auto pixel = [&](int column) {
        return image.pixelColor(
            QPointF(Ui::TerminalWidget::textMargin + (column + 0.5) * cell.width(),
                    Ui::TerminalWidget::textMargin + cell.height() / 2)
                .toPoint());
    };
    QCOMPARE(pixel(1), fixture.emulator.colors().palette[1]);
    QCOMPARE(pixel(3), QColor(10, 200, 30));
    QCOMPARE(pixel(10), fixture.emulator.colors().background);
}

// In a right-to-left interface the terminal still starts its rows at the left, a few
// pixels in from the edge.
void TestUiTerminalWidget::rowsRunLeftToRightInsideTheMargin()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // The guard restores left-to-right even when a comparison below returns early from the test.
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    WidgetFixture fixture;
    QCOMPARE(fixture.widget.layoutDirection(), Qt::LeftToRight);
    fixture.terminal.pushOutput("\x1b[41m \x1b[0m");
    const QImage image = fixture.widget.grab().toImage();
    const QPoint firstCell = fixture.cellCentre(0, 0);
    QCOMPARE(image.pixelColor(firstCell), fixture.emulator.colors().palette[1]);
    // x = 1 and y = 1 lie inside the margin, which keeps the background.
    QCOMPARE(image.pixelColor(1, firstCell.y()), fixture.emulator.colors().background);
    QCOMPARE(image.pixelColor(firstCell.x(), 1), fixture.emulator.colors().background);
    const QPoint lastCell = fixture.cellCentre(39, 0);
    // The last column stays background, so the red cell was not mirrored to the right edge.
    QCOMPARE(image.pixelColor(lastCell), fixture.emulator.colors().background);
}

// Output repaints the rows it wrote and those the cursor left and reached, and no more:
// the rows in between and below keep what was painted.
void TestUiTerminalWidget::outputRepaintsOnlyTheRowsItChanged()
{
    WidgetFixture fixture;
    // The initial paints are let through and then forgotten, so only the paints caused by the
    // output below are counted.
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.widget, TestSupport::hangGuardMs));
    QRegion painted;
    PaintWatch watch(fixture.widget, painted);
    QCoreApplication::processEvents();
    painted = QRegion();

    // Rows 0 and 1 side by side, then row 3, where the cursor stays.
    fixture.terminal.pushOutput("ab\r\ncd\x1b[4;1Hef");
    // Column 5 lies past the written text, so a hit there shows the whole row width was repainted.
    const auto rowPainted = [&](int row) { return painted.contains(fixture.cellCentre(5, row)); };
    VEL_TRY_VERIFY(rowPainted(3));
    for (const int row : {0, 1})
        QVERIFY2(rowPainted(row), qPrintable(QStringLiteral("row %1").arg(row)));
    for (const int row : {2, 4, 5})
        QVERIFY2(!rowPainted(row), qPrintable(QStringLiteral("row %1").arg(row)));
}

void TestUiTerminalWidget::everyPixelIsPaintedWithoutClearingFirst_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("empty screen") << QByteArray();
    QTest::newRow("colours and wide characters")
        << QByteArray("\x1b[41mab\x1b[0m日本\r\n\x1b[44m  \x1b[0m");
    // ESC [1;39H puts the wide character in columns 38 and 39, the last two of 40.
    QTest::newRow("wide character in the last two columns") << QByteArray("\x1b[1;39H\x1b[42m日");
    // ESC [ ?5h turns on reverse screen mode.
    QTest::newRow("reversed screen") << QByteArray("\x1b[?5hx");
}

// The view paints over what the window held before, without clearing it: every pixel is
// painted, the cells, the margins and what the grid leaves free at the right and the
// bottom, and all but the cells take the terminal's background.
void TestUiTerminalWidget::everyPixelIsPaintedWithoutClearingFirst()
{
    QFETCH(QByteArray, output);
    WidgetFixture fixture;
    const QSizeF cell = fixture.widget.cellSize();
    // Half a cell more each way: the grid stays as it is and leaves room beside it.
    fixture.widget.resize(fixture.widget.size() +
                          QSizeF(cell.width() / 2, cell.height() / 2).toSize());
    QCOMPARE(fixture.emulator.columns(), 40);
    QCOMPARE(fixture.emulator.rows(), 6);
    fixture.terminal.pushOutput(output);
    // The stale colour stands for whatever the window held; any pixel still showing it was not
    // painted.
    const QColor stale(1, 2, 3);
    QImage image(fixture.widget.size(), QImage::Format_RGB32);
    image.fill(stale);
    // Empty render flags leave out the widget's background, so only the widget's own painting
    // covers the stale fill.
    fixture.widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixelColor(x, y) != stale,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
    const QColor background = fixture.emulator.colors().background;
    const int margin = Ui::TerminalWidget::textMargin;
    // Two pixels past the grid's bottom-right corner, inside the leftover strips.
    const QPoint free(int(margin + 40 * cell.width()) + 2, int(margin + 6 * cell.height()) + 2);
    // The four corners inside the margin, the right strip, the bottom strip and their corner must
    // all show the background.
    const QList<QPoint> outside{{1, 1},
                                {1, image.height() - 2},
                                {image.width() - 2, 1},
                                {image.width() - 2, image.height() - 2},
                                {free.x(), margin + 2},
                                {margin + 2, free.y()},
                                free};
    for (const QPoint &point : outside)
        QVERIFY2(image.pixelColor(point) == background,
                 qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
}

void TestUiTerminalWidget::blockCursorShowsItsCharacter_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("cells");
    // "Wx" then ESC [1;1H puts the cursor back on "W", a one-cell character.
    QTest::newRow("narrow") << QByteArray("Wx\x1b[1;1H") << 1;
    // A three-byte UTF-8 wide character, then the cursor goes back onto it, so the cursor spans
    // two cells.
    QTest::newRow("wide, from a fallback font") << QByteArray("\xe6\x97\xa5x\x1b[1;1H") << 2;
}

// The block cursor covers its cells and shows their character in the cursor's text
// colour, inside those cells.
void TestUiTerminalWidget::blockCursorShowsItsCharacter()
{
    QFETCH(QByteArray, output);
    QFETCH(int, cells);
    WidgetFixture fixture;
    // Blinking is off so a grab cannot catch the cursor in its hidden phase.
    fixture.widget.setCursorBlinking(false);
    QApplication::setActiveWindow(&fixture.widget);
    fixture.widget.setFocus();
    VEL_TRY_VERIFY(fixture.widget.hasFocus());
    fixture.terminal.pushOutput(output);
    const QSizeF cell = fixture.widget.cellSize();
    const int margin = Ui::TerminalWidget::textMargin;
    // The cursor's cells start at the text margin in the top-left corner and span `cells` cell
    // widths.
    const QRect cursor = QRectF(margin, margin, cells * cell.width(), cell.height()).toRect();
    const TerminalColors &colors = fixture.emulator.colors();
    // Colours count as near when their channel differences add up to under 24, which lets
    // antialiased edges still match.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               24;
    };
    QImage image;
    int ink = 0;
    int block = 0;
    // Counts pixels in the cursor's cells near the cursor-text colour (ink) and near the cursor
    // colour (block); more than 4 ink pixels means the character was drawn.
    const auto paint = [&] {
        image = fixture.widget.grab().toImage();
        ink = 0;
        block = 0;
        for (int y = cursor.top(); y <= cursor.bottom(); ++y) {
            for (int x = cursor.left(); x <= cursor.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                ink += near(pixel, colors.cursorText) ? 1 : 0;
                block += near(pixel, colors.cursor) ? 1 : 0;
            }
        }
        return ink > 4;
    };
    // A character of a fallback font shows once the font is found, as in the rows.
    VEL_TRY_VERIFY(paint());
    // The block must cover over a third of the cells, the rest being ink and blended edges.
    QVERIFY2(block > cursor.width() * cursor.height() / 3, qPrintable(QString::number(block)));
    // Nothing of it spills below the row.
    for (int x = cursor.left(); x <= cursor.right(); ++x)
        QVERIFY(!near(image.pixelColor(x, cursor.bottom() + 2), colors.cursor));
}

VEL_TEST_MAIN(TestUiTerminalWidget)
#include "test_ui_terminal_widget.moc"
