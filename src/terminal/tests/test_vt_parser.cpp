/*
 * Tests VtParser by feeding it bytes and writing each handler call down as a line of text, so that
 * a test compares plain string lists. callsFor makes one parser with a string limit and feeds it
 * each chunk in order into one Recorder. The Recorder then flushes its pending printed text. One
 * test checks a table of byte strings against the calls expected. Another checks that random
 * streams give the same calls however they are cut. A third checks that strings longer than the
 * limit vanish.
 */
#include "../src/vt_parser.h"

#include "testsupport/test_main.h"

#include <QRandomGenerator>

using namespace Terminal;

namespace {

// Rebuilds a sequence's text: the leader, then each value with ':' before a subparameter and ';'
// before any other, then the intermediates and the final. A value below zero prints nothing, so
// "1;;38:2" keeps its empty second parameter.
QString sequenceText(const VtSequence &s)
{
    QString text;
    if (s.leader)
        text += QLatin1Char(s.leader);
    for (int index = 0; index < s.count; ++index) {
        if (index > 0)
            text += QLatin1Char(s.subparameter[index] ? ':' : ';');
        if (s.values[index] >= 0)
            text += QString::number(s.values[index]);
    }
    if (s.intermediate)
        text += QLatin1Char(s.intermediate);
    if (s.secondIntermediate)
        text += QLatin1Char(s.secondIntermediate);
    return text + QLatin1Char(s.final);
}

// Writes down every call, printed text joined into one entry however it was cut.
class Recorder final : public VtHandler
{
public:
    // Holds each entry in order; finish must run once after the last feed, or any trailing printed
    // text is missing.
    QStringList calls;

    void printAscii(const char *text, qsizetype count) override
    {
        m_printed += QString::fromLatin1(text, count);
    }
    void print(const char32_t *codes, qsizetype count) override
    {
        m_printed += QString::fromUcs4(codes, count);
    }
    void execute(char32_t control) override
    {
        // Two zero-padded hex digits, so CR (0x0d) reads "exec 0d".
        add(QStringLiteral("exec %1").arg(uint(control), 2, 16, QLatin1Char('0')));
    }
    void escape(const VtSequence &s) override { add(QStringLiteral("esc ") + sequenceText(s)); }
    void controlSequence(const VtSequence &s) override
    {
        add(QStringLiteral("csi ") + sequenceText(s));
    }
    void operatingSystemCommand(QByteArrayView text, bool bellEnded) override
    {
        add(QStringLiteral("osc %1 %2")
                .arg(QString::fromUtf8(text),
                     bellEnded ? QStringLiteral("bel") : QStringLiteral("st")));
    }
    void deviceControl(const VtSequence &header, QByteArrayView data) override
    {
        add(QStringLiteral("dcs %1 %2").arg(sequenceText(header), QString::fromUtf8(data)));
    }
    // Passing an empty call only flushes, so text printed after the last other call still becomes
    // an entry.
    QStringList finish()
    {
        add({});
        return calls;
    }

private:
    // Text printed so far goes in before the new call, which keeps its place among the other
    // calls. Text gathered across several print or printAscii calls, or across feeds, becomes one
    // entry, so calls compare equal however the bytes were split.
    void add(const QString &call)
    {
        if (!m_printed.isEmpty())
            calls.append(QStringLiteral("print ") + m_printed);
        m_printed.clear();
        if (!call.isEmpty())
            calls.append(call);
    }
    QString m_printed;
};

// The calls, each as UTF-8 text.
QByteArrayList callsFor(const QList<QByteArray> &writes,
                        qsizetype limit = VtParser::defaultStringLimit)
{
    // The limit is the longest string kept; overlongStringsAreDropped passes 50.
    VtParser parser(limit);
    Recorder recorder;
    for (const QByteArray &bytes : writes)
        parser.feed(bytes, recorder);
    QByteArrayList calls;
    for (const QString &call : recorder.finish())
        calls.append(call.toUtf8());
    return calls;
}

} // namespace

class TestVtParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsWhatEachSequenceIs_data();
    void readsWhatEachSequenceIs();
    void anySplitGivesTheSameCalls();
    void overlongStringsAreDropped();
};

void TestVtParser::readsWhatEachSequenceIs_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArrayList>("calls");

    QTest::newRow("text and controls")
        << QByteArray("ab\r\ncd\x7f")
        << QByteArrayList{"print ab", "exec 0d", "exec 0a", "print cd"};
    QTest::newRow("parameters, empty ones and parts")
        << QByteArray("\x1b[1;;38:2::1:2:3m") << QByteArrayList{"csi 1;;38:2::1:2:3m"};
    QTest::newRow("private marker and intermediates")
        << QByteArray("\x1b[?1049h\x1b[2 q\x1b[!p")
        << QByteArrayList{"csi ?1049h", "csi 2 q", "csi !p"};
    // A huge value becomes 65535, and leading zeros are read away, so "0005" is 5.
    QTest::newRow("values over the limit are capped")
        << QByteArray("\x1b[99999999999;0005H") << QByteArrayList{"csi 65535;5H"};
    // Thirty-two "1;" and a final "1" make 33 parameters, one more than are kept, so the whole
    // sequence goes and only "x" prints.
    QTest::newRow("too many parameters drop the sequence")
        << QByteArray("\x1b[" + QByteArray("1;").repeated(32) + "1mx") << QByteArrayList{"print x"};
    // Thirty-one "1;" and a "2" make exactly 32 parameters, all kept.
    QTest::newRow("as many parameters as are kept")
        << QByteArray("\x1b[" + QByteArray("1;").repeated(31) + "2m")
        << QByteArrayList{"csi " + QByteArray("1;").repeated(31) + "2m"};
    // The CR is executed at once, before the sequence ends, and the digits on either side of it
    // still join into 12.
    QTest::newRow("controls inside a sequence run where they stand")
        << QByteArray("\x1b[1\r2H") << QByteArrayList{"exec 0d", "csi 12H"};
    QTest::newRow("CAN and SUB abort")
        << QByteArray("\x1b[12\x18x\x1b]0;t\x1ay") << QByteArrayList{"print xy"};
    QTest::newRow("a marker after parameters spoils the sequence")
        << QByteArray("\x1b[1?hz") << QByteArrayList{"print z"};
    QTest::newRow("escape with an intermediate ends at any final")
        << QByteArray("\x1b(0\x1b#8\x1b ]x")
        << QByteArrayList{"esc (0", "esc #8", "esc  ]", "print x"};
    QTest::newRow("a byte past ASCII ends an escape")
        << QByteArray("\x1b\xc3\xa9z") << QByteArrayList{"print \xef\xbf\xbdz"};
    QTest::newRow("titles ended by BEL and by ST")
        << QByteArray("\x1b]2;日本\x07\x1b]0;x\x1b\\")
        << QByteArrayList{"osc 2;日本 bel", "osc 0;x st"};
    QTest::newRow("ESC inside a string cancels it")
        << QByteArray("\x1b]2;t\x1b[1m") << QByteArrayList{"csi 1m"};
    QTest::newRow("status request") << QByteArray("\x1bP$qm\x1b\\") << QByteArrayList{"dcs $q m"};
    QTest::newRow("device control with parameters, controls ignored")
        << QByteArrayLiteral("\x1bP1;2|a\x00"
                             "b\x07")
        << QByteArrayList{"dcs 1;2| ab"};
    QTest::newRow("SOS, PM and APC strings go nowhere")
        << QByteArray("\x1bXa\x1b\\\x1b^b\x07\x1b_Gc\x1b\\d") << QByteArrayList{"print d"};
    QTest::newRow("UTF-8 of every length")
        << QByteArray("\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80") << QByteArrayList{"print é日😀"};
    // Every replacement character is compared, so a change in how invalid bytes are grouped into
    // replacements shows here.
    QTest::newRow("malformed UTF-8 gives replacement characters")
        << QByteArray("\xff\xe6\x97z\xed\xa0\x80\xc0\xaf")
        << QByteArrayList{"print \xef\xbf\xbd\xef\xbf\xbdz\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"};
    QTest::newRow("a character cut short by a control")
        << QByteArray("\xe6\x97\r") << QByteArrayList{"print \xef\xbf\xbd", "exec 0d"};
    QTest::newRow("C1 controls in UTF-8 act as their escape forms")
        << QByteArray("\xc2\x9b"
                      "1m\xc2\x9d"
                      "2;t\x07\xc2\x9c\xc2\x84\xc2\x80x")
        << QByteArrayList{"csi 1m", "osc 2;t bel", "esc \\", "esc D", "print x"};
}

void TestVtParser::readsWhatEachSequenceIs()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArrayList, calls);
    QCOMPARE(callsFor({output}), calls);
}

// The same bytes give the same calls whole, cut at any offset, and byte by byte.
void TestVtParser::anySplitGivesTheSameCalls()
{
    // Fragments include cut UTF-8 characters, a lone 0xff, unfinished sequences and strings, and a
    // bare ESC, so joining them at random cuts sequences and characters everywhere.
    const QList<QByteArray> fragments{
        "plain ",
        "\xe6\x97\xa5\xe6\x9c\xac",
        "\xf0\x9f\x98\x80",
        "\xcc\x81",
        "\xe6\x97",
        "\xff",
        "\x1b[38:2::1:2:3;1m",
        "\x1b[?25l",
        "\x1b]2;ti",
        "tle\x07",
        "\x1b]11;?\x1b\\",
        "\x1bP$qm\x1b\\",
        "\x1b_Gx=1",
        "\x1b\\",
        "\x18",
        "\x1b(0",
        "\x1b",
        "\r\n",
        "\xc2\x9b\x32J", // the C1 CSI in UTF-8, then "2J"
        "\x1b[1;2",
        "\x1b[70000;012:3H",
    };
    // A fixed seed makes the 40 streams the same on every run, so a failure can be repeated.
    QRandomGenerator random(58);
    for (int round = 0; round < 40; ++round) {
        QByteArray stream;
        for (int part = 0; part < 30; ++part)
            stream += fragments.at(random.bounded(int(fragments.size())));
        const QByteArrayList whole = callsFor({stream});
        // Each stream is fed as two chunks, cut at every offset in turn.
        for (qsizetype split = 1; split < stream.size(); ++split)
            QCOMPARE(callsFor({stream.left(split), stream.mid(split)}), whole);
        QList<QByteArray> bytes;
        for (const char byte : stream)
            bytes.append(QByteArray(1, byte));
        // One byte per feed is the finest split.
        QCOMPARE(callsFor(bytes), whole);
    }
}

void TestVtParser::overlongStringsAreDropped()
{
    // With a limit of 50, a title of 100 bytes is dropped whole, not cut short; its BEL still ends
    // it, so the "x" after it prints.
    const QByteArray longTitle = "\x1b]2;" + QByteArray(100, 'a');
    QCOMPARE(callsFor({longTitle, "\x07x"}, 50), QByteArrayList{"print x"});
    QCOMPARE(callsFor({"\x1bP$q" + QByteArray(100, 'm'), "\x1b\\y"}, 50),
             QByteArrayList{"print y"});
    // What follows a dropped string is read as usual.
    QCOMPARE(callsFor({longTitle + "\x07\x1b]2;ok\x07"}, 50), QByteArrayList{"osc 2;ok bel"});
}

VEL_TEST_MAIN_CORE(TestVtParser)
#include "test_vt_parser.moc"
