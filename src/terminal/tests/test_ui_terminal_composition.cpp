/*
 * Tests how the terminal widget handles input-method composition: the marked text is drawn over
 * the cursor but never written to the program, and each commit reaches the program once as UTF-8.
 * Other tests cover wrapping of the overlay at the terminal width, the caret rectangle reported
 * for the candidate window, cursor visibility during and after composing, commits dropped while
 * input is discarded, and clearing on focus loss. CompositionFixture adds focus and input-method
 * event senders to WidgetFixture, and its pixel helpers read a grabbed image cell by cell. Each
 * test builds its own fixture, so no state carries between tests.
 */
#include "terminal/ui/terminal_widget.h"

#include "key_log_capture.h"
#include "testsupport/test_main.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QSignalSpy>

using namespace Terminal;

namespace {

// The widget focused, with ways to send what an input method sends.
struct CompositionFixture : WidgetFixture
{
    // The window is made active before setFocus because a widget in an inactive window does not
    // report hasFocus, which cursorComesBackOnlyIfTheProgramWantsIt checks first.
    CompositionFixture()
    {
        QApplication::setActiveWindow(&widget);
        widget.setFocus();
    }

    // A negative caret adds no Cursor attribute, so the widget places the caret itself; a caret of
    // 0 or more marks that character index with length 1, the form an input method uses for a
    // visible caret.
    void preedit(const QString &text, int caret = -1)
    {
        QList<QInputMethodEvent::Attribute> attributes;
        if (caret >= 0)
            attributes.append({QInputMethodEvent::Cursor, caret, 1, QVariant()});
        QInputMethodEvent event(text, attributes);
        QApplication::sendEvent(&widget, &event);
    }

    // An empty nextPreedit makes the event end the composition; a non-empty one commits and opens
    // new marked text in the same event.
    void commit(const QString &text, const QString &nextPreedit = {})
    {
        QInputMethodEvent event(nextPreedit, {});
        event.setCommitString(text);
        QApplication::sendEvent(&widget, &event);
    }

    // The colour near a cell's top left corner, where no glyph reaches: the cursor's
    // colour exactly when a block cursor is drawn there.
    QColor cornerColour(const QImage &image, int column, int row) const
    {
        // The point sits 1.5 pixels inside the cell before toPoint rounds it, e.g. column 2 reads
        // x = margin + 2 × width + 1.5.
        const QSizeF cell = widget.cellSize();
        const qreal margin = Terminal::Ui::TerminalWidget::textMargin;
        return image.pixelColor(
            QPointF(margin + column * cell.width() + 1.5, margin + row * cell.height() + 1.5)
                .toPoint());
    }

    // Whether anything but the background is drawn in a cell.
    bool cellHasInk(const QImage &image, int column, int row) const
    {
        const QSizeF cell = widget.cellSize();
        const qreal margin = Terminal::Ui::TerminalWidget::textMargin;
        // The cell's bottom three pixel rows are left out, so the underline drawn at margin +
        // height − 1 does not count as ink; the underline is checked separately.
        const QRect area = QRectF(margin + column * cell.width(), margin + row * cell.height(),
                                  cell.width(), cell.height() - 3)
                               .toRect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // Any colour but the background counts, so a drawn cursor also marks a cell as
                // inked.
                if (image.pixelColor(x, y) != emulator.colors().background)
                    return true;
            }
        }
        return false;
    }
};

} // namespace

class TestUiTerminalComposition : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void preeditIsShownAndNotSent();
    void commitIsSentOnceAndEndsTheComposition();
    void commitAndNewPreeditInOneEvent();
    void markedTextWrapsAtTheTerminalWidth();
    void candidateWindowFollowsTheCaret();
    void cursorComesBackOnlyIfTheProgramWantsIt();
    void commitWhileSwitchingIsDroppedAndLoggedWithoutText();
    void focusLossClearsTheMarkedText();
};

void TestUiTerminalComposition::preeditIsShownAndNotSent()
{
    CompositionFixture fixture;
    fixture.terminal.pushOutput("$ ");
    fixture.preedit(QStringLiteral("にほん"));
    QVERIFY(fixture.widget.isComposing());
    QCOMPARE(fixture.widget.compositionText(), QStringLiteral("にほん"));
    QCOMPARE(fixture.terminal.written(), QByteArray());
    // The marked text is not put into the emulator's grid: row 0 still reads only the prompt.
    QCOMPARE(fixture.emulator.rowText(0).trimmed(), QStringLiteral("$"));

    // Drawn at the cursor, two cells a character, on the terminal's background.
    const QImage image = fixture.widget.grab().toImage();
    // After "$ " the cursor is in column 2, and three wide characters take six cells, columns 2 to
    // 7, so columns 2 and 6 are inked while column 8 and the row below are empty.
    QVERIFY(fixture.cellHasInk(image, 2, 0));
    QVERIFY(fixture.cellHasInk(image, 6, 0));
    QVERIFY(!fixture.cellHasInk(image, 8, 0));
    QVERIFY(!fixture.cellHasInk(image, 2, 1));
    // The underline runs under the six cells used and not beyond.
    const QSizeF cell = fixture.widget.cellSize();
    const int margin = Terminal::Ui::TerminalWidget::textMargin;
    // This is the last pixel row of row 0, which cellHasInk skips.
    const int underlineY = margin + int(cell.height()) - 1;
    // The column's middle is sampled: 2.5 is column 2 (first used), 7.5 is column 7 (last used)
    // and 8.5 lies past the end.
    QCOMPARE(image.pixelColor(margin + int(2.5 * cell.width()), underlineY),
             fixture.emulator.colors().foreground);
    QCOMPARE(image.pixelColor(margin + int(7.5 * cell.width()), underlineY),
             fixture.emulator.colors().foreground);
    QCOMPARE(image.pixelColor(margin + int(8.5 * cell.width()), underlineY),
             fixture.emulator.colors().background);
}

void TestUiTerminalComposition::commitIsSentOnceAndEndsTheComposition()
{
    CompositionFixture fixture;
    // One inputSent for the whole commit shows it is written as one piece, and that neither
    // preedit wrote anything.
    QSignalSpy inputs(&fixture.bridge, &PtyBridge::inputSent);
    fixture.preedit(QStringLiteral("にほん"));
    fixture.preedit(QStringLiteral("日本"));
    fixture.commit(QStringLiteral("日本"));
    QCOMPARE(fixture.terminal.written(), QStringLiteral("日本").toUtf8());
    QCOMPARE(inputs.count(), 1);
    QVERIFY(!fixture.widget.isComposing());

    // An input method that clears its (already empty) marked text sends nothing more.
    fixture.preedit(QString());
    QCOMPARE(fixture.terminal.written(), QStringLiteral("日本").toUtf8());
    // Under the kitty keyboard protocol the text still goes as UTF-8.
    fixture.terminal.pushOutput("\x1b[>1u");
    // Cleared so the comparison covers only the commit made under the new mode.
    fixture.terminal.clearWritten();
    fixture.preedit(QStringLiteral("ご"));
    fixture.commit(QStringLiteral("語"));
    QCOMPARE(fixture.terminal.written(), QStringLiteral("語").toUtf8());
}

void TestUiTerminalComposition::commitAndNewPreeditInOneEvent()
{
    CompositionFixture fixture;
    fixture.preedit(QStringLiteral("かんじ"));
    fixture.commit(QStringLiteral("漢字"), QStringLiteral("へ"));
    QCOMPARE(fixture.terminal.written(), QStringLiteral("漢字").toUtf8());
    QCOMPARE(fixture.widget.compositionText(), QStringLiteral("へ"));
}

void TestUiTerminalComposition::markedTextWrapsAtTheTerminalWidth()
{
    CompositionFixture fixture;
    // Cursor at column 37 of 40 on the last row: one wide character fits, four go to
    // the next row, so the overlay moves up a row to stay inside the view.
    fixture.terminal.pushOutput("\x1b[6;38H");
    fixture.preedit(QStringLiteral("日本語入力"));
    const QImage image = fixture.widget.grab().toImage();
    // The first character fills row 4, columns 37 and 38, so column 39 stays empty; the other four
    // fill row 5, columns 0 to 7, so column 6 is inked and column 9 is not.
    QVERIFY(fixture.cellHasInk(image, 37, 4));
    QVERIFY(!fixture.cellHasInk(image, 39, 4));
    QVERIFY(fixture.cellHasInk(image, 0, 5));
    QVERIFY(fixture.cellHasInk(image, 6, 5));
    QVERIFY(!fixture.cellHasInk(image, 9, 5));
}

void TestUiTerminalComposition::candidateWindowFollowsTheCaret()
{
    CompositionFixture fixture;
    fixture.terminal.pushOutput("ab");
    const QSizeF cell = fixture.widget.cellSize();
    // Qt hands this rectangle to the input method to place its candidate window.
    const auto caretRect = [&] {
        return fixture.widget.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    };
    const auto columnLeft = [&](int column) {
        return int(std::floor(Terminal::Ui::TerminalWidget::textMargin + column * cell.width()));
    };
    // After "ab" the caret is column 2; a caret index of 1 follows one wide character, 2 + 2 = 4;
    // with no Cursor attribute it ends the text, 2 + 6 = 8.
    QCOMPARE(caretRect().left(), columnLeft(2));
    fixture.preedit(QStringLiteral("にほん"), 1);
    QCOMPARE(caretRect().left(), columnLeft(4));
    fixture.preedit(QStringLiteral("にほん"));
    QCOMPARE(caretRect().left(), columnLeft(8));

    // Output that moves the cursor tells the input method, once per move.
    fixture.commit(QStringLiteral("日本"));
    // The spy is made after the commit so only the output's moves count.
    QSignalSpy moves(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    fixture.terminal.pushOutput("\r\nx");
    // Carriage return, line feed and "x" arrive in one push and yield a single notice, leaving the
    // caret on row 1, column 1.
    QCOMPARE(moves.count(), 1);
    QCOMPARE(caretRect().left(), columnLeft(1));
    QCOMPARE(caretRect().top(),
             int(std::floor(Terminal::Ui::TerminalWidget::textMargin + cell.height())));
    fixture.terminal.pushOutput("\x1b[31m");
    // A colour change leaves the cursor where it is, so no further notice follows.
    QCOMPARE(moves.count(), 1);
}

void TestUiTerminalComposition::cursorComesBackOnlyIfTheProgramWantsIt()
{
    CompositionFixture fixture;
    QVERIFY(fixture.widget.hasFocus());
    const QColor cursor = fixture.emulator.colors().cursor;
    const auto cursorDrawn = [&] {
        return fixture.cornerColour(fixture.widget.grab().toImage(), 0, 0) == cursor;
    };
    // On an empty screen the focused widget draws its block cursor at column 0, row 0.
    QVERIFY(cursorDrawn());

    fixture.preedit(QStringLiteral("あ"));
    // The marked text takes the cursor's place, so the block is not drawn.
    QVERIFY(!cursorDrawn());
    // A program that shows the cursor during the composition does not bring it back.
    fixture.terminal.pushOutput("\x1b[?25h");
    QVERIFY(!cursorDrawn());
    fixture.commit(QStringLiteral("亜"));
    QVERIFY(cursorDrawn());

    // A full-screen program hides the cursor while the user composes: it stays hidden.
    fixture.preedit(QStringLiteral("い"));
    fixture.terminal.pushOutput("\x1b[?25l");
    fixture.commit(QStringLiteral("胃"));
    // The program's hide, sent while composing, still applies after the commit.
    QVERIFY(!cursorDrawn());
}

void TestUiTerminalComposition::commitWhileSwitchingIsDroppedAndLoggedWithoutText()
{
    CompositionFixture fixture;
    QSignalSpy inputs(&fixture.bridge, &PtyBridge::inputSent);
    fixture.preedit(QStringLiteral("ひみつ"));
    QStringList logLines;
    {
        // Log lines are captured only while this object lives, hence the inner block.
        const KeyLogCapture log;
        // Discarding input stands for the time an input source is being switched.
        fixture.bridge.setDiscardingInput(true);
        fixture.commit(QStringLiteral("秘密"));
        // Dropped bytes are logged by their control bytes only: "typed\r" appears as ctl=[0d].
        fixture.bridge.send("typed\r");
        fixture.bridge.setDiscardingInput(false);
        fixture.bridge.sendText(QStringLiteral("ok\t"));
        logLines = log.lines();
    }

    QCOMPARE(fixture.terminal.written(), QByteArray("ok\t"));
    // Only the "ok\t" sent after discarding ended counts as input.
    QCOMPARE(inputs.count(), 1);
    // The dropped commit leaves the composition as it was.
    QCOMPARE(fixture.widget.compositionText(), QStringLiteral("ひみつ"));
    QCOMPARE(logLines.size(), 3);
    QCOMPARE(logLines.at(0), QStringLiteral("input-method text dropped while switching"));
    QCOMPARE(logLines.at(1), QStringLiteral("dropped while switching the input source ctl=[0d]"));
    QCOMPARE(logLines.at(2), QStringLiteral("send ctl=[09]"));
    const QString all = logLines.join(QLatin1Char('\n'));
    // Neither the committed, marked nor typed text may appear anywhere in the log.
    for (const QString &secret : {QStringLiteral("秘密"), QStringLiteral("typed"),
                                  QStringLiteral("ok"), QStringLiteral("ひみつ")})
        QVERIFY2(!all.contains(secret), qPrintable(all));
}

void TestUiTerminalComposition::focusLossClearsTheMarkedText()
{
    CompositionFixture fixture;
    QWidget other;
    other.show();
    fixture.preedit(QStringLiteral("にほん"));
    QApplication::setActiveWindow(&other);
    VEL_TRY_VERIFY(!fixture.widget.hasFocus());
    // The marked text is discarded, not committed, so nothing reaches the program.
    QVERIFY(!fixture.widget.isComposing());
    QCOMPARE(fixture.terminal.written(), QByteArray());
}

VEL_TEST_MAIN(TestUiTerminalComposition)
#include "test_ui_terminal_composition.moc"
