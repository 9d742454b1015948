#include "terminal/emulator.h"

#include "testsupport/golden.h"
#include "testsupport/test_main.h"

#include <QFile>

#include <algorithm>
#include <utility>

using namespace Terminal;

namespace {

constexpr int vttestColumns = 80;
constexpr int vttestRows = 24;

// One pause of vttest: how many bytes of its output were shown, and xterm's screen then.
struct XtermScreen
{
    qsizetype offset = 0;
    QStringList rows;
};

QByteArray vttestFixture(const QString &name)
{
    QFile file(TestSupport::sourcePath(QStringLiteral("src/terminal/tests/vttest/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "@ OFFSET" and 24 rows of text per screen, as scripts/vttest-screens writes them; none
// when the file is missing or not of that form.
QList<XtermScreen> xtermScreens(const QString &name)
{
    const QStringList lines = QString::fromUtf8(vttestFixture(name)).split(QLatin1Char('\n'));
    QList<XtermScreen> screens;
    for (qsizetype index = 0; index + vttestRows < lines.size(); index += vttestRows + 1) {
        XtermScreen screen;
        if (!lines.at(index).startsWith(QLatin1String("@ ")))
            return {};
        screen.offset = lines.at(index).sliced(2).toLongLong();
        screen.rows = lines.mid(index + 1, vttestRows);
        screens.append(screen);
    }
    return screens;
}

// The character of each cell of a row of our screen, a space for an empty cell; the right
// half of a two-cell character has none.
QStringList cellCharacters(const ScreenLine &line)
{
    QStringList characters;
    for (int column = 0; column < vttestColumns; ++column) {
        if (column > 0 && line.cell(column - 1).width == 2)
            continue;
        const QString text = line.characterText(column);
        characters.append(text.isEmpty() ? QStringLiteral(" ") : text);
    }
    return characters;
}

// The same for a row of xterm's text.
QStringList textCharacters(const QString &text)
{
    QStringList characters;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const qsizetype length = text.at(index).isHighSurrogate() ? 2 : 1;
        characters.append(text.mid(index, length));
        index += length - 1;
    }
    while (characters.size() < vttestColumns)
        characters.append(QStringLiteral(" "));
    return characters;
}

// Where vttest writes the bytes 0xA0 to 0xFF by themselves (the right half of an 8-bit
// character set, after LS1R, LS2R or LS3R), they are no UTF-8: we show the replacement
// character for each, where xterm shows Latin-1. Those cells alone may differ, on these
// screens (fixture and offset).
bool takesLoneHighBytes(const QString &name, qsizetype offset)
{
    return name == QLatin1String("charsets") && offset == 10154;
}

bool sameCharacter(const QString &ours, const QString &theirs, bool loneHighBytes)
{
    return ours == theirs ||
           (loneHighBytes && ours == QStringLiteral("\ufffd") && theirs.size() == 1 &&
            theirs.at(0) >= u'\u00a0' && theirs.at(0) <= u'\u00ff');
}

// The runs of cells where our screen shows other characters than xterm's, one line each:
// "row R columns A-B: ours "..." xterm "..."" (rows and columns from 1).
QStringList differingCells(const Emulator &emulator, const QStringList &xtermRows,
                           bool loneHighBytes)
{
    QStringList differences;
    for (int row = 0; row < vttestRows; ++row) {
        const QStringList ours = cellCharacters(emulator.screen().line(row));
        const QStringList theirs = textCharacters(xtermRows.at(row));
        for (qsizetype column = 0; column < ours.size(); ++column) {
            qsizetype end = column;
            while (end < ours.size() &&
                   !sameCharacter(ours.at(end), theirs.value(end), loneHighBytes))
                ++end;
            if (end == column)
                continue;
            differences.append(QStringLiteral("row %1 columns %2-%3: ours \"%4\" xterm \"%5\"")
                                   .arg(row + 1)
                                   .arg(column + 1)
                                   .arg(end)
                                   .arg(ours.mid(column, end - column).join(QString()),
                                        theirs.mid(column, end - column).join(QString())));
            column = end;
        }
    }
    return differences;
}

} // namespace

// vttest's screens, recorded with what xterm showed at each of its pauses (see
// scripts/vttest-screens). Fed to the emulator whole from one pause to the next, or in
// pieces that cut sequences and characters anywhere, each 80-column screen must show the
// same character in every cell as xterm did.
class TestVttestScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screensEqualXterms_data();
    void screensEqualXterms();
};

void TestVttestScreens::screensEqualXterms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qsizetype>("piece");
    for (const char *name : {"cursor", "screen", "charsets", "reports", "insert-delete", "bugs",
                             "non-vt100", "vt420"}) {
        QTest::addRow("%s, whole", name) << QString::fromLatin1(name) << qsizetype(0);
        for (const qsizetype piece : {1, 3, 7, 4096})
            QTest::addRow("%s, pieces of %lld", name, qlonglong(piece))
                << QString::fromLatin1(name) << piece;
    }
}

void TestVttestScreens::screensEqualXterms()
{
    QFETCH(QString, name);
    QFETCH(qsizetype, piece);
    const QByteArray output = vttestFixture(name + QStringLiteral(".out"));
    QVERIFY(!output.isEmpty());
    const QList<XtermScreen> screens = xtermScreens(name + QStringLiteral(".screens"));
    QVERIFY(!screens.isEmpty());

    Emulator emulator(vttestColumns, vttestRows);
    qsizetype fed = 0;
    QStringList failures;
    for (const XtermScreen &screen : screens) {
        QVERIFY(screen.offset >= fed && screen.offset <= output.size());
        while (fed < screen.offset) {
            const qsizetype size = piece == 0 ? screen.offset - fed
                                              : std::min(piece - fed % piece, screen.offset - fed);
            emulator.feed(QByteArrayView(output).sliced(fed, size));
            fed += size;
        }
        QCOMPARE(emulator.columns(), vttestColumns);
        const QStringList differences =
            differingCells(emulator, screen.rows, takesLoneHighBytes(name, screen.offset));
        if (!differences.isEmpty())
            failures.append(QStringLiteral("after byte %1:\n  ").arg(screen.offset) +
                            differences.join(QStringLiteral("\n  ")));
    }
    // The list goes to the log whole: a failure message would be cut short.
    for (const QString &failure : std::as_const(failures))
        qWarning().noquote() << failure;
    QVERIFY2(failures.isEmpty(), "the screens differ from xterm's in the cells listed above");
}

VEL_TEST_MAIN_CORE(TestVttestScreens)
#include "test_vttest_screens.moc"
