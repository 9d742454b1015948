/*
 * Tests TerminalText. shellQuotedPaths must wrap each path in single quotes and join the paths
 * with spaces. isTypeable must accept printable text, including non-ASCII letters and U+00A0. It
 * must refuse line feeds, escape, tab, DEL, C1 controls, and text decoded from bytes that are not
 * UTF-8.
 */
#include "core/terminal_text.h"
#include "platform/path_codec.h"

#include "testsupport/test_main.h"

using namespace Core;

class TestTerminalText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quotesEveryPathForTheShell();
    void refusesWhatTheLineEditorWouldActOn_data();
    void refusesWhatTheLineEditorWouldActOn();
};

void TestTerminalText::quotesEveryPathForTheShell()
{
    // An embedded single quote becomes '\'' (close the quote, an escaped quote, reopen), so "it's"
    // turns into 'it'\''s'.
    QCOMPARE(TerminalText::shellQuotedPaths({QStringLiteral("/tmp/it's here.txt")}),
             QStringLiteral("'/tmp/it'\\''s here.txt'"));
    // Inside single quotes the shell expands nothing, so "$" and spaces need no further escaping.
    QCOMPARE(TerminalText::shellQuotedPaths({QStringLiteral("/a b"), QStringLiteral("/$c")}),
             QStringLiteral("'/a b' '/$c'"));
    // An empty list gives an empty string, not a pair of empty quotes.
    QCOMPARE(TerminalText::shellQuotedPaths({}), QString());
}

void TestTerminalText::refusesWhatTheLineEditorWouldActOn_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("typeable");
    QTest::newRow("plain") << QStringLiteral("/home/u/report.pdf") << true;
    QTest::newRow("spaces, quotes and Japanese") << QStringLiteral("/tmp/it's 日本語 $x") << true;
    // Typed into a shell, a line feed ends the line and the text after it would run as a command.
    QTest::newRow("line feed") << QStringLiteral("/tmp/a\nrm -rf ~") << false;
    // An ESC followed by text that the terminal could read as a control sequence.
    QTest::newRow("escape") << QStringLiteral("/tmp/a\x1b[201~") << false;
    QTest::newRow("tab") << QStringLiteral("/tmp/a\tb") << false;
    QTest::newRow("delete") << QStringLiteral("/tmp/a\x7f") << false;
    QTest::newRow("C1 control U+009B") << QString(QStringLiteral("/tmp/a") + QChar(0x9B)) << false;
    QTest::newRow("U+00A0 is printable") << QString(QStringLiteral("/tmp/a") + QChar(0xA0)) << true;
    // A lone byte that is not valid UTF-8, decoded by PathCodec, has to be refused whatever the
    // decoder maps it to.
    QTest::newRow("bytes that are not UTF-8")
        << Platform::PathCodec::decode(QByteArrayView("/tmp/caf\xe9")) << false;
}

void TestTerminalText::refusesWhatTheLineEditorWouldActOn()
{
    QFETCH(QString, path);
    QFETCH(bool, typeable);
    QCOMPARE(TerminalText::isTypeable(path), typeable);
}

VEL_TEST_MAIN_CORE(TestTerminalText)
#include "test_terminal_text.moc"
