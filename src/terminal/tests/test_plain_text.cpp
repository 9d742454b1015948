/*
 * Checks that the emulator's result does not depend on how its input is split into feed calls.
 * Each case feeds the same bytes to one fresh emulator whole, and to another fresh emulator cut at
 * one or more offsets. It then compares text dumps of the scroll-back, the screen, the cursor and
 * the response bytes. The bytes come from three sources: hand-written rows cut at every possible
 * offset, seeded random mixes of text and control sequences cut at random offsets, and recorded
 * program output cut into pieces of fixed size. screenAfter builds and feeds each emulator, and
 * everything turns the result into the compared string.
 */
#include "terminal/emulator.h"

#include "cell_dump.h"

#include "testsupport/golden.h"
#include "testsupport/test_main.h"

#include <QFile>
#include <QRandomGenerator>

using namespace Terminal;

namespace {

// A row that ran on into the next is marked with ~ and any other row with |, so a difference in
// wrapping alone changes the dump even when the cells agree.
QString lineDump(const ScreenLine &line, int columns)
{
    return (line.isWrapped() ? QStringLiteral("~") : QStringLiteral("|")) + cellsOf(line, columns) +
           QLatin1Char('\n');
}

// Every cell of the screen and of the scroll-back, with the rows that ran on, the cursor
// and what the terminal answered.
QString everything(const Emulator &emulator, const QByteArray &answers)
{
    QString dump;
    // Scroll-back rows come first in index order, and the -- line separates them from the screen
    // rows, so a row that scrolls off in one run but not the other shows as a difference.
    for (int index = 0; index < emulator.scrollbackCount(); ++index)
        dump += lineDump(emulator.scrollbackLine(index), emulator.columns());
    dump += QStringLiteral("--\n");
    for (int row = 0; row < emulator.rows(); ++row)
        dump += lineDump(emulator.screen().line(row), emulator.columns());
    // Answers are written as hex so that control bytes in the responses stay readable in a failure
    // message; with no answers the field is empty.
    return dump + QStringLiteral("cursor %1,%2 answers %3")
                      .arg(emulator.cursorRow())
                      .arg(emulator.cursorColumn())
                      .arg(QString::fromLatin1(answers.toHex()));
}

// The output fed in the given pieces.
QString screenAfter(const QByteArray &output, const QList<qsizetype> &cuts, int columns, int rows)
{
    // A new emulator on each call keeps the whole run and the cut run independent, and the
    // scroll-back limit of 50 lets rows that scrolled off the six- or seven-row screens be
    // compared too.
    Emulator emulator(columns, rows);
    emulator.setScrollbackLimit(50);
    QByteArray answers;
    // Responses are appended in the order they are emitted, so answers from separate pieces join
    // into the same bytes that one whole feed would give.
    QObject::connect(&emulator, &Emulator::responseReady,
                     [&answers](const QByteArray &bytes) { answers += bytes; });
    // Cuts are absolute offsets that must ascend and lie within the output. For 10 bytes with cuts
    // {3, 7}, the pieces are 0 to 3, 3 to 7 and 7 to 10; an empty list feeds everything in one
    // call.
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        // A cut equal to the previous one, or a cut at 0, yields an empty piece, and that piece is
        // fed as well.
        emulator.feed(QByteArrayView(output).sliced(from, cut - from));
        from = cut;
    }
    // The rest after the last cut is always fed, even when it is empty because the last cut was at
    // the end.
    emulator.feed(QByteArrayView(output).sliced(from));
    return everything(emulator, answers);
}

QByteArray repeated(const char *text, int times)
{
    return QByteArray(text).repeated(times);
}

// Characters are taken one UTF-16 unit at a time, cycling through the 25-character string.
// japanese(25) uses it once, and japanese(30) adds its first five characters again. Each character
// lies in the BMP, so each unit is a whole character of three UTF-8 bytes.
QByteArray japanese(int characters)
{
    const QString kana = QStringLiteral("日本語のテキストを表示する端末でかなと漢字が混ざる");
    QString text;
    for (int index = 0; index < characters; ++index)
        text += kana.at(index % kana.size());
    return text.toUtf8();
}

// Short words, ASCII or wide, each after a colour change of its own, as highlighted
// output prints them: some set dim, invisible or overlined text, others have
// colour-space fields or underline colours.
QByteArray colouredWords(QRandomGenerator &random)
{
    // The list mixes semicolon and colon separators, empty parameters and long parameter lists, so
    // each way of spelling a change has to parse the same when a cut falls inside it.
    static const QList<QByteArray> changes = {
        "\x1b[31m",
        "\x1b[0m",
        "\x1b[m",
        "\x1b[1;4;7m",
        "\x1b[38;5;2m",
        "\x1b[48;5;208m",
        "\x1b[38;2;8;22;53m",
        "\x1b[22;39;49m",
        "\x1b[2m",
        "\x1b[8m",
        "\x1b[53m",
        "\x1b[28;55m",
        "\x1b[58;5;3m",
        "\x1b[38:2::1:2:3m",
        "\x1b[4:3m",
        "\x1b[3;9;5m",
        "\x1b[97;100m",
        "\x1b[1;2;3;4;5;7;9;21;31;41;53;58;2;1;2;3;39m",
        "\x1b[90;107m",
        "\x1b[38;5;9;48;5;3m",
        "\x1b[;1;24;25;27;29;23m",
        "\x1b[0;38;2;255;0;7;48;5;255m",
        "\x1b[21m",
        "\x1b[12m",
        "\x1b[6m",
        "\x1b[38;5;300m",
        "\x1b[38;2;1;2m",
    };
    QByteArray output;
    // There are 1 to 11 words. Each word follows one change picked at random; a quarter of the
    // words are 1 to 3 wide characters and the rest are 1 to 8 lowercase letters. A third of them
    // get a trailing space.
    const int words = random.bounded(1, 12);
    for (int word = 0; word < words; ++word) {
        output += changes.at(random.bounded(changes.size()));
        if (random.bounded(4) == 0) {
            output += japanese(random.bounded(1, 4));
        } else {
            const int length = random.bounded(1, 9);
            for (int index = 0; index < length; ++index)
                output += char('a' + random.bounded(26));
        }
        if (random.bounded(3) == 0)
            output += ' ';
    }
    return output;
}

// Pieces of output that meet the edges of plain runs: runs of every length, wide
// characters, combining marks, the controls and modes that change how text is put.
QByteArray randomOutput(QRandomGenerator &random, int pieces)
{
    // Each fragment is a whole control, escape sequence or multibyte character. Cuts inside them
    // come only from the cut offsets, and a combining mark can land after any other piece, such as
    // a line end or a colour change.
    static const QList<QByteArray> fragments = {
        "\r\n",
        "\n",
        "\r",
        "\t",
        "\b\b",
        "\x1b[31m",
        "\x1b[0m",
        "\x1b[1;44m",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b(0",
        "\x1b(B",
        "\x0e",
        "\x0f",
        "\x1b)0",
        "\x1b[3;8r",
        "\x1b[r",
        "\x1b[5b",
        "\x1b[2@",
        "\x1b[3P",
        "\x1b[K",
        "\x1b[2J",
        "\x1b\x37", // save the cursor
        "\x1b\x38", // restore it
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[H",
        "\x1b[5;17H",
        "\x1b[1;39H",
        "\x1b[4C",
        "\x1b[A",
        "\x1b[S",
        "\xcc\x81",                 // a combining acute accent
        "\xe3\x82\x99",             // a combining voiced sound mark
        "\xf0\x9f\x98\x80",         // an emoji
        "\xc3\xa9t\xc3\xa9",        // Latin letters of two bytes
        "\xef\xbc\xa1\xef\xbc\xa2", // full-width letters
        "\x7f",
    };
    QByteArray output;
    for (int piece = 0; piece < pieces; ++piece) {
        // kind runs from 0 to 11. Values 0 to 2 (3 in 12) give a run of 1 to 59 printable
        // characters from ! to ~, 3 and 4 give 1 to 29 wide characters, 5 and 6 give coloured
        // words, and 7 to 11 (5 in 12) give one fragment.
        const int kind = random.bounded(12);
        if (kind < 3) {
            QByteArray run;
            const int length = random.bounded(1, 60);
            for (int index = 0; index < length; ++index)
                run += char('!' + random.bounded(94));
            output += run;
        } else if (kind < 5) {
            output += japanese(random.bounded(1, 30));
        } else if (kind < 7) {
            output += colouredWords(random);
        } else {
            output += fragments.at(random.bounded(fragments.size()));
        }
    }
    return output;
}

} // namespace

class TestPlainText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void piecesGiveTheWholeScreen_data();
    void piecesGiveTheWholeScreen();
    void randomOutputInPiecesGivesTheWholeScreen();
    void recordingsInPiecesGiveTheWholeScreen_data();
    void recordingsInPiecesGiveTheWholeScreen();
};

void TestPlainText::piecesGiveTheWholeScreen_data()
{
    // The screen height is fixed at 6 rows by the test, so longer rows scroll into the
    // scroll-back. letters is 36 characters three times over, 108 bytes, and on 20 columns it
    // fills five rows and 8 columns of a sixth.
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("columns");

    const QByteArray letters = repeated("abcdefghijklmnopqrstuvwxyz0123456789", 3);
    QTest::newRow("lines longer than the row") << QByteArray(letters + "\r\n" + letters) << 20;
    // Each 20-letter run fills a row exactly, so the x arrives while the cursor waits after a full
    // row. The wrap it causes must come out the same whether the x is in the same feed or the
    // next.
    QTest::newRow("lines that fill the row exactly")
        << QByteArray(letters.left(20) + letters.left(20) + "x\r\n" + letters.left(20)) << 20;
    // 21 columns hold ten wide characters and one spare column. The leading x or xy moves each
    // line by one column, so a wide character meets the margin with one column left in one line
    // and none in another.
    QTest::newRow("wide characters at the right margin")
        << QByteArray(japanese(25) + "\r\nx" + japanese(25) + "\r\nxy" + japanese(25)) << 21;
    QTest::newRow("ASCII and wide characters mixed")
        << QByteArray("abc" + japanese(7) + "defghijklmnopq" + japanese(9) + "rs") << 20;
    QTest::newRow("a combining mark after a run")
        << QByteArray(letters.left(30) + "e\xcc\x81" + letters.left(30)) << 20;
    // The e with its accent is the 20th character, so the mark joins a cell at the right margin
    // while the cursor waits there.
    QTest::newRow("a combining mark where the row ends")
        << QByteArray(letters.left(19) + "e\xcc\x81" + letters.left(25)) << 20;
    // The mark follows a cursor move rather than a character, and the letters after it write over
    // that part of the row.
    QTest::newRow("a combining mark in a later write's place")
        << QByteArray(letters.left(30) + "\x1b[1;7H\xcc\x81" + letters.left(20)) << 20;
    QTest::newRow("a run after the cursor waits at the last column")
        << QByteArray(letters.left(20) + letters.left(30)) << 20;
    QTest::newRow("a run after the cursor waits, autowrap off")
        << QByteArray("\x1b[?7l" + letters.left(30) + "\r\n" + letters.left(30)) << 20;
    // The repeat must use the run's last character even when the run and the repeat reach the
    // emulator in different feeds.
    QTest::newRow("repeat after a run") << QByteArray(letters.left(30) + "\x1b[7b") << 20;
    QTest::newRow("repeat after a run and a combining mark")
        << QByteArray(letters.left(20) + "-\xe3\x82\x99\x1b[5b") << 40;
    QTest::newRow("a wide combining mark after a run's ASCII end")
        << QByteArray("\xe3\x82\x92" + letters.left(30) + "-\xe3\x82\x99\x1b[5b") << 13;
    QTest::newRow("a wide combining mark after an ASCII run")
        << QByteArray("\xe3\x82\x99" + letters.left(30) + "-\xe3\x82\x99\x1b[5b") << 13;
    // DEL falls inside two multibyte sequences. Whatever the emulator makes of the bytes around it
    // must not depend on a cut between them.
    QTest::newRow("a character cut short by DEL") << QByteArray("ab\xef\x7f\xb7"
                                                                "cd\xe3\x81\x7f\x82x")
                                                  << 12;
    QTest::newRow("repeat after a wide run") << QByteArray(japanese(12) + "\x1b[9b") << 20;
    QTest::newRow("insert mode") << QByteArray(letters.left(40) + "\x1b[H\x1b[4h" +
                                               letters.left(30) + "\x1b[4l" + letters.left(30))
                                 << 20;
    QTest::newRow("insert mode kept over a cursor save")
        << QByteArray("\x1b[4h\x1b\x37" + letters.left(30) + "\x1b\x38" + letters.left(30)) << 20;
    QTest::newRow("line drawing") << QByteArray("\x1b(0" + letters.left(30) + "\x1b(B" +
                                                letters.left(30) + "\x0e" + letters.left(30) +
                                                "\x1b)0\x0e" + letters.left(30) + "\x0f" +
                                                letters.left(30))
                                  << 20;
    // Eight lines of 31 digits wrap on 20 columns inside a scroll region of rows 3 to 5.
    QTest::newRow("a scroll region")
        << QByteArray("\x1b[3;5r" + repeated("0123456789012345678901234567890\r\n", 8)) << 20;
    QTest::newRow("origin mode") << QByteArray("\x1b[3;5r\x1b[?6h" + letters.left(50) +
                                               "\x1b[2;3H" + letters.left(50))
                                 << 20;
    QTest::newRow("left and right margins")
        << QByteArray("\x1b[?69h\x1b[3;12s" + letters.left(50) + "\x1b[?69l" + letters.left(50))
        << 20;
    QTest::newRow("double-width line")
        << QByteArray("\x1b#6" + letters.left(30) + "\r\n\x1b#5" + letters.left(30)) << 20;
    QTest::newRow("single shift") << QByteArray("\x1b*0\x1bN" + letters.left(30) + "\x1bO" +
                                                letters.left(30))
                                  << 20;
    QTest::newRow("tabs") << QByteArray("ab\tcdefghijklmnop\tqrstuvwxyz0123456789\tz") << 40;
    QTest::newRow("colours between runs")
        << QByteArray("\x1b[31m" + letters.left(25) + "\x1b[1;42m" + letters.left(25) +
                      "\x1b[38;2;1;2;3m" + letters.left(25))
        << 20;
    // Shaped like coloured compiler messages, with a colour change every few characters.
    const QByteArray highlighted =
        "\x1b[1;32mok\x1b[0m \x1b[38;5;12mcompiling\x1b[0m \x1b[38;2;200;9;40msrc/file_7.cpp"
        "\x1b[0m\r\n\x1b[33mwarning:\x1b[0m unused variable 'value' [-Wunused-variable]\r\n";
    QTest::newRow("colour changes between short words") << highlighted << 20;
    QTest::newRow("colour changes between wide words")
        << QByteArray("ab\x1b[31m" + japanese(3) + "\x1b[32m" + japanese(4) + "\x1b[0mcd\x1b[7m" +
                      japanese(5) + "\x1b[27mefg\x1b[44m" + japanese(6) + "\x1b[m")
        << 19;
    QTest::newRow("colour changes that set dim, concealed and overlined")
        << QByteArray("abcdefgh\x1b[2mijklmnop\x1b[31mqrstuvwx\x1b[0myz012345\x1b[8mabcdefgh"
                      "\x1b[28;53mijklmnop\x1b[mqrstuvwx\x1b[22mabcdefgh")
        << 30;
    QTest::newRow("colour changes with colour spaces and underline colours")
        << QByteArray("abcdefgh\x1b[58;5;3mijklmnop\x1b[38:2::1:2:3mqrstuvwx\x1b[4:3myz012345"
                      "\x1b[38:2:1:2:3mabcdefgh\x1b[0mijklmnop")
        << 30;
    QTest::newRow("a colour change with too many parameters")
        << QByteArray("abcdefgh\x1b[1;2;3;4;5;6;7;9;21;31;41;1;1;1;1;1;1;1;1;3mijklmnopqrstuvwx"
                      "\x1b[0;1;1;1;1;1;1;1;1;1;1;1;1;1;1;32myz0123456789")
        << 30;
    QTest::newRow("a combining mark after a colour change")
        << QByteArray("abcdefgh\x1b[31mi\xcc\x81jklmnop\x1b[32m\xcc\x81qrstuvwxyz\x1b[33m-"
                      "\xe3\x82\x99"
                      "abcdefgh")
        << 40;
    // The pen query makes the emulator answer with its current pen. The answers part of the dump
    // therefore also checks the attributes kept across the save, restore and repeat.
    QTest::newRow("colour changes, then the pen saved, queried and repeated")
        << QByteArray("abcdefgh\x1b[1;31mijklmnop\x1b[4mqrst\x1b\x37uvwx\x1b[0myz\x1b\x38"
                      "0123\x1bP$qm\x1b\\abcd\x1b[45mefgh\x1b[3b")
        << 40;
    QTest::newRow("colour changes of every kind the emulator follows, then the pen queried")
        << QByteArray("abcdefgh\x1b[1;3;4;5;7;9mijkl\x1b[31;42mmnop\x1b[97;100mqrst\x1b[38;5;7;"
                      "48;5;15muvwx\x1b[38;5;200;48;2;1;2;3myz01\x1b[22;23;24;25;27;29;39;49m"
                      "2345\x1b[1;38;2;9;8;7mabcd\x1b[;31mefgh\x1b[mijkl\x1b[7;35mmnop"
                      "\x1bP$qm\x1b\\qrst")
        << 60;
    QTest::newRow("rarer colour changes between common ones")
        << QByteArray("abcdefgh\x1b[1;31mijkl\x1b[21mmnop\x1b[32mqrst\x1b[12;4muvwx\x1b[0m"
                      "yz01\x1b[4:3m2345\x1b[38;5;1mabcd\x1b[6m\x1b[45mefgh\x1b[38;5;256mijkl"
                      "\x1bP$qm\x1b\\mnop")
        << 60;
    QTest::newRow("colour changes and other sequences between words")
        << QByteArray("abcdefgh\x1b[31mijkl\x1b[Kmnop\x1b[32mqrst\x1b[2Duvwx\x1b[33m\tyz01"
                      "\x1b[34m\x1b[35mabcd\x1b[?25lefgh")
        << 40;
    QTest::newRow("characters of four bytes between runs")
        << QByteArray(letters.left(18) + "\xf0\x9f\x98\x80" + letters.left(18) +
                      "\xf0\x9f\x87\xaf\xf0\x9f\x87\xb5" + letters.left(18))
        << 20;
    QTest::newRow("malformed UTF-8, then runs")
        << QByteArray(letters.left(18) + "\xe6\x97\r\n" + letters.left(18) + "\x9c\xac" +
                      letters.left(18) + "\xe6\x97" + japanese(12))
        << 20;
    QTest::newRow("a reset, then runs") << QByteArray("\x1b[4h\x1b(0" + letters.left(18) +
                                                      "\x1b\x63" + letters.left(30) + japanese(12))
                                        << 20;
    QTest::newRow("a soft reset ends insert mode")
        << QByteArray("\x1b[4h" + letters.left(18) + "\x1b[!p" + letters.left(30)) << 20;
    QTest::newRow("overwriting after a carriage return")
        << QByteArray(japanese(8) + "\r" + letters.left(17) + "\r" + japanese(9)) << 20;
    QTest::newRow("half a wide character overwritten")
        << QByteArray(japanese(9) + "\r\x1b[C" + letters.left(17)) << 20;
    QTest::newRow("the alternate screen")
        << QByteArray(letters + "\x1b[?1049h" + letters + "\x1b[?1049l" + letters) << 20;
    QTest::newRow("a column of the last row scrolls")
        << QByteArray(repeated("abcdefghijklmnopqrstuvwxyz", 40)) << 20;
    // The status query gets an answer, so this row checks that the answers are the same whether
    // the text after it comes in the same feed or a later one.
    QTest::newRow("text after a status query")
        << QByteArray(letters.left(18) + "\x1b[6n" + letters.left(18)) << 20;
}

// Plain text goes on the screen in runs, cut where a write ends: whatever surrounds it,
// and wherever a pseudo-terminal cuts the output, the screen, the scroll-back, the cursor
// and the answers are those of the output fed whole.
void TestPlainText::piecesGiveTheWholeScreen()
{
    QFETCH(QByteArray, output);
    QFETCH(int, columns);
    // Six rows here, against seven for random output and 24 for recordings.
    const QString expected = screenAfter(output, {}, columns, 6);
    // Every split from 0 to the size, both ends included, is tried. A cut therefore falls between
    // each pair of bytes, inside every multibyte character and escape sequence, and split 0 or
    // split size adds an empty piece at one end.
    for (qsizetype split = 0; split <= output.size(); ++split) {
        const QString shown = screenAfter(output, {split}, columns, 6);
        QVERIFY2(shown == expected,
                 qPrintable(
                     QStringLiteral("split at %1:\n%2\nnot\n%3").arg(split).arg(shown, expected)));
    }
}

void TestPlainText::randomOutputInPiecesGivesTheWholeScreen()
{
    // The fixed seed gives the same outputs, cuts and widths on every run, so a failing round can
    // be reproduced from its number.
    QRandomGenerator random(46);
    for (int round = 0; round < 150; ++round) {
        const QByteArray output = randomOutput(random, 40);
        QList<qsizetype> cuts;
        // The first cut is at 1 to 199 and each later one is 1 to 199 further on, stopping before
        // the end, so the cuts ascend strictly. Output shorter than the first cut is fed whole in
        // both runs.
        for (qsizetype cut = random.bounded(1, 200); cut < output.size();
             cut += random.bounded(1, 200))
            cuts.append(cut);
        // Widths from 8 to 49 columns.
        const int columns = random.bounded(8, 50);
        const QString expected = screenAfter(output, {}, columns, 7);
        const QString shown = screenAfter(output, cuts, columns, 7);
        // Percent-encoding keeps control and non-ASCII bytes intact in the printed failure.
        QVERIFY2(shown == expected,
                 qPrintable(QStringLiteral("round %1, %2 columns, output %3")
                                .arg(round)
                                .arg(columns)
                                .arg(QString::fromLatin1(output.toPercentEncoding()))));
    }
}

void TestPlainText::recordingsInPiecesGiveTheWholeScreen_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"vim", "less", "htop", "colours"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPlainText::recordingsInPiecesGiveTheWholeScreen()
{
    QFETCH(QString, name);
    // Recordings are read from the source tree, and a file that cannot be opened fails its row.
    QFile file(TestSupport::sourcePath(QStringLiteral("src/terminal/tests/recordings/") + name +
                                       QStringLiteral(".out")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray output = file.readAll();
    const QString whole = screenAfter(output, {}, 80, 24);
    // Pieces of 1, 3 and 7 bytes split nearly every sequence, while 64 and 4096 are closer to real
    // reads. A file of 4096 bytes or less gets no cut at that size, so both runs are then the same
    // single feed.
    for (const qsizetype size : {1, 3, 7, 64, 4096}) {
        QList<qsizetype> cuts;
        for (qsizetype cut = size; cut < output.size(); cut += size)
            cuts.append(cut);
        QVERIFY2(screenAfter(output, cuts, 80, 24) == whole,
                 qPrintable(QStringLiteral("pieces of %1").arg(size)));
    }
}

VEL_TEST_MAIN_CORE(TestPlainText)
#include "test_plain_text.moc"
