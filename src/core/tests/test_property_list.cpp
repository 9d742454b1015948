/*
 * Tests PropertyList::parse and serializeBinary on binary and XML property lists. Values written
 * by serializeBinary must parse back equal. The helpers lay out lists by hand, with shared
 * references, cycles, bad offsets and large expansions that the writer does not produce. parse
 * must fail on malformed lists and on lists that expand past its limits, and it must return on
 * every truncation and single-byte change of a good list.
 */
#include "core/property_list.h"

#include "testsupport/test_main.h"

using namespace Core;

namespace {

// Writes the low size bytes of value, most significant first: bigEndian(0x1234, 2) gives 0x12
// 0x34, and with size 4 it gives 0x00 0x00 0x12 0x34.
QByteArray bigEndian(quint64 value, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// The marker byte holds the kind in its high four bits and, below 15, the length in its low four.
// header(0xA, 3) is the single byte 0xA3; header(0x5, 1500) is 0x5F, then the two-byte length
// marker, then 0x05 0xDC.
QByteArray header(int kind, int length)
{
    if (length < 15)
        return QByteArray(1, char((kind << 4) | length));
    // The length follows as an integer object of two or four bytes.
    const bool small = length < 0x10000;
    return QByteArray(1, char((kind << 4) | 0xF)) + QByteArray(1, small ? '\x11' : '\x12') +
           bigEndian(quint64(length), small ? 2 : 4);
}

QByteArray ascii(const QByteArray &text)
{
    return header(0x5, int(text.size())) + text;
}

// Each reference takes referenceSize bytes, which must match the size passed to binaryList.
QByteArray arrayOf(const QList<int> &references, int referenceSize = 1)
{
    QByteArray bytes = header(0xA, int(references.size()));
    for (int reference : references)
        bytes += bigEndian(quint64(reference), referenceSize);
    return bytes;
}

// A hand-built binary property list, so that tests can lay out shared references,
// cycles and damage that the writer never produces. Objects are given as their bytes
// with references of the given size; the first is the top object.
QByteArray binaryList(const QList<QByteArray> &objects, int referenceSize = 1)
{
    // Objects follow the eight-byte header in order, and each start is recorded for the offset
    // table.
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(quint64(out.size()));
        out += object;
    }
    const quint64 tableOffset = quint64(out.size());
    // Offsets use the fewest bytes that can hold the largest value, the table's own start; a table
    // at 0x1200 uses two-byte offsets.
    const int offsetSize = tableOffset < 0x100 ? 1 : tableOffset < 0x10000 ? 2 : 4;
    for (quint64 offset : offsets)
        out += bigEndian(offset, offsetSize);
    // The 32-byte trailer holds six unused bytes, the offset size and the reference size, then
    // three eight-byte numbers: object count, top object (always 0 here) and table start.
    out += QByteArray(6, '\0');
    out += char(offsetSize);
    out += char(referenceSize);
    out += bigEndian(quint64(objects.size()), 8);
    out += bigEndian(0, 8);
    out += bigEndian(tableOffset, 8);
    return out;
}

QList<int> repeated(int reference, int times)
{
    return QList<int>(times, reference);
}

} // namespace

class TestPropertyList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripsThroughBinary_data();
    void roundTripsThroughBinary();
    void readsKnownBinaryBytes();
    void readsXml();
    void refusesMalformedInput_data();
    void refusesMalformedInput();
    void survivesDamageAtEveryByte();
    void sharedReferencesAreRead();
    void expansionIsCapped_data();
    void expansionIsCapped();
};

void TestPropertyList::roundTripsThroughBinary_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("tag list") << QVariant(
        QVariantList{QStringLiteral("Red\n6"), QStringLiteral("Work")});
    // Non-ASCII text, so the round trip covers a text encoding beyond ASCII.
    QTest::newRow("non-ASCII text") << QVariant(QVariantList{QStringLiteral("レッド\n6")});
    // 300 distinct entries is longer than a one-byte length can state, and more objects than
    // one-byte references can number.
    QTest::newRow("long text and many entries") << [] {
        QVariantList list;
        for (int i = 0; i < 300; ++i)
            list << QVariant(QString(20 + i % 7, QLatin1Char('x')) + QString::number(i));
        return QVariant(list);
    }();
    // One value of each scalar kind: a negative integer, an integer needing more than four bytes,
    // a real, a boolean and raw bytes.
    QTest::newRow("mixed dictionary")
        << QVariant(QVariantMap{{QStringLiteral("n"), qint64(-5)},
                                {QStringLiteral("big"), qint64(1) << 40},
                                {QStringLiteral("r"), 2.5},
                                {QStringLiteral("b"), true},
                                {QStringLiteral("d"), QByteArray("\x00\x01", 2)}});
}

void TestPropertyList::roundTripsThroughBinary()
{
    QFETCH(QVariant, value);
    const Result<QByteArray> bytes = PropertyList::serializeBinary(value);
    QVERIFY(bytes);
    QVERIFY(bytes->startsWith("bplist00"));
    const Result<QVariant> back = PropertyList::parse(*bytes);
    QVERIFY(back);
    QCOMPARE(*back, value);
}

void TestPropertyList::readsKnownBinaryBytes()
{
    // An array holding the text "Red\n6", laid out by hand after the published format.
    const QByteArray bytes = QByteArray::fromHex("62706c6973743030" // header
                                                 "a101"             // array of 1: object 1
                                                 "55526564 0a36"    // ASCII text of 5
                                                 "080a"             // offset table
                                                 "000000000000"
                                                 "01"
                                                 "01"
                                                 "0000000000000002"
                                                 "0000000000000000"
                                                 "0000000000000010");
    const Result<QVariant> value = PropertyList::parse(bytes);
    QVERIFY(value);
    QCOMPARE(*value, QVariant(QVariantList{QStringLiteral("Red\n6")}));
}

void TestPropertyList::readsXml()
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><array><string>Blue
4</string><string>Home</string></array></plist>)";
    const Result<QVariant> value = PropertyList::parse(xml);
    QVERIFY(value);
    QCOMPARE(*value, QVariant(QVariantList{QStringLiteral("Blue\n4"), QStringLiteral("Home")}));
}

void TestPropertyList::refusesMalformedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A list made by the serializer, which the rows below damage.
    const QByteArray good =
        *PropertyList::serializeBinary(QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a property list") << QByteArray("hello world");
    // Dropping the last five bytes cuts the trailer short.
    QTest::newRow("truncated") << good.left(good.size() - 5);
    QByteArray badOffset = good;
    badOffset[badOffset.size() - 1] = char(0xF0); // offset table beyond the end
    QTest::newRow("table offset out of range") << badOffset;
    // An array whose only entry refers to the array itself.
    QTest::newRow("cycle") << QByteArray::fromHex("62706c6973743030"
                                                  "a100"
                                                  "08"
                                                  "000000000000"
                                                  "01"
                                                  "01"
                                                  "0000000000000001"
                                                  "0000000000000000"
                                                  "000000000000000a");
    // Object 0 refers to 1 and object 1 refers back to 0, a cycle of two.
    QTest::newRow("two arrays referring to each other") << binaryList({arrayOf({1}), arrayOf({0})});
    QTest::newRow("dictionary holding itself")
        << binaryList({header(0xD, 1) + QByteArray("\x01\x00", 2), ascii("k")});
    // Reference 5 points past the only objects, 0 and 1.
    QTest::newRow("reference out of range") << binaryList({arrayOf({0x05}), ascii("a")});
    QTest::newRow("array longer than the reference area")
        << binaryList({header(0xA, 9) + QByteArray(1, '\x01'), ascii("a")});
    QByteArray shortTable = binaryList({arrayOf({1, 1}), ascii("a")});
    // The trailer is the last 32 bytes and offsets here are one byte each, so this removes the
    // final offset.
    shortTable.remove(shortTable.size() - 32 - 1, 1); // drop the last offset
    QTest::newRow("truncated offset table") << shortTable;
    QTest::newRow("xml with wrong element") << QByteArray("<plist><frob/></plist>");
}

void TestPropertyList::refusesMalformedInput()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!PropertyList::parse(bytes));
}

void TestPropertyList::survivesDamageAtEveryByte()
{
    // Attribute values come from other programs and other systems: truncated or
    // damaged lists must be refused or read, never crash or hang.
    const QByteArray good = *PropertyList::serializeBinary(
        QVariantList{QStringLiteral("Red\n6"), QStringLiteral("レッド"),
                     QVariantMap{{QStringLiteral("k"), qint64(7)}}});
    // Every prefix, then every byte set to each of eight values; the results are ignored, and only
    // returning matters.
    for (qsizetype cut = 0; cut < good.size(); ++cut)
        (void)PropertyList::parse(good.left(cut));
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (int value : {0x00, 0x01, 0x0F, 0x7F, 0x80, 0xAF, 0xDF, 0xFF}) {
            QByteArray damaged = good;
            damaged[at] = char(value);
            (void)PropertyList::parse(damaged);
        }
    }
    // The loops worked on copies, so the intact list must still parse.
    QVERIFY(PropertyList::parse(good));
}

void TestPropertyList::sharedReferencesAreRead()
{
    // Three entries and two objects: the entries share one text, as other writers
    // lay out repeated values.
    const Result<QVariant> value =
        PropertyList::parse(binaryList({arrayOf({1, 1, 1}), ascii("a")}));
    // Three references to object 1 read as three copies, not as a cycle.
    QVERIFY(value);
    const QString a = QStringLiteral("a");
    QCOMPARE(*value, QVariant(QVariantList{a, a, a}));

    // A dictionary whose values share one array.
    const Result<QVariant> map =
        PropertyList::parse(binaryList({header(0xD, 2) + QByteArray("\x01\x02\x03\x03", 4),
                                        ascii("x"), ascii("y"), arrayOf({4, 4}), ascii("Red\n6")}));
    // Keys 1 and 2 both take array 3 as their value, and that array repeats reference 4 twice.
    QVERIFY(map);
    const QVariantList tags{QStringLiteral("Red\n6"), QStringLiteral("Red\n6")};
    QCOMPARE(*map, QVariant(QVariantMap{{QStringLiteral("x"), tags}, {QStringLiteral("y"), tags}}));
}

void TestPropertyList::expansionIsCapped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    // 1500 characters, so many references to it multiply into a large total.
    const QByteArray longText(1500, 'x');
    // About 6 KB that expand to 360,000 values and 540 million characters; 600 small
    // objects make the table as long as the arrays.
    QList<QByteArray> nested{arrayOf(repeated(1, 600), 2), arrayOf(repeated(2, 600), 2),
                             ascii(longText)};
    nested += QList<QByteArray>(600, QByteArray(1, '\x08'));
    // Two-byte references, because 603 objects are more than one byte can number.
    QTest::newRow("600 x 600 references to one long text") << binaryList(nested, 2) << false;
    // 4000 references times 1500 characters makes six million characters from a few kilobytes.
    QTest::newRow("4000 references to one long text")
        << binaryList({arrayOf(repeated(1, 4000)), ascii(longText)}) << false;
    QTest::newRow("5000 entries") << binaryList({arrayOf(repeated(1, 5000)), ascii("a")}) << false;
    // 2000 entries of a 27-character tag, about 54,000 characters, must still be accepted, while
    // the 4000- and 5000-entry rows are refused.
    QTest::newRow("a generous tag list")
        << binaryList({arrayOf(repeated(1, 2000)), ascii("Red\n6 and a longer tag name")}) << true;
    // One text of 65,537 characters, one past 64 Ki, is refused even when only one reference uses
    // it.
    QTest::newRow("one text beyond 64 Ki characters")
        << binaryList({arrayOf({1}), ascii(QByteArray(64 * 1024 + 1, 'y'))}) << false;
}

void TestPropertyList::expansionIsCapped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    // Only success or failure is compared, not the value read.
    QCOMPARE(bool(PropertyList::parse(bytes)), accepted);
}

VEL_TEST_MAIN_CORE(TestPropertyList)
#include "test_property_list.moc"
