#include "core/property_list.h"

#include "testsupport/test_main.h"

using namespace Core;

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
};

void TestPropertyList::roundTripsThroughBinary_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("tag list") << QVariant(
        QVariantList{QStringLiteral("Red\n6"), QStringLiteral("Work")});
    QTest::newRow("non-ASCII text") << QVariant(QVariantList{QStringLiteral("レッド\n6")});
    QTest::newRow("long text and many entries") << [] {
        QVariantList list;
        for (int i = 0; i < 300; ++i)
            list << QVariant(QString(20 + i % 7, QLatin1Char('x')) + QString::number(i));
        return QVariant(list);
    }();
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
    const QByteArray good =
        *PropertyList::serializeBinary(QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a property list") << QByteArray("hello world");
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
    for (qsizetype cut = 0; cut < good.size(); ++cut)
        (void)PropertyList::parse(good.left(cut));
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (int value : {0x00, 0x01, 0x0F, 0x7F, 0x80, 0xAF, 0xDF, 0xFF}) {
            QByteArray damaged = good;
            damaged[at] = char(value);
            (void)PropertyList::parse(damaged);
        }
    }
    QVERIFY(PropertyList::parse(good));
}

VEL_TEST_MAIN_CORE(TestPropertyList)
#include "test_property_list.moc"
