/*
 * Tests FileTags, which keeps the colour tags of files as a binary property list in one extended
 * attribute. Most tests use an in-memory fake of the attribute store; one uses real Linux
 * attributes where the file system accepts them. A tag is text: a name, then optionally a newline
 * and a colour number, as in Red\n6. Toggling, setting and reading all go through FileTags against
 * the store. FileItem listings read tags into each item, and lendTagsInto copies tags from an
 * earlier listing to entries whose inode and change time match, counting those still left to read.
 */
#include "core/file_item.h"
#include "core/file_tags.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/property_list.h"

#include "platform/extended_attributes.h"
#include "platform/fake_extended_attributes.h"
#include "platform/file_system.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>

using namespace Core;

namespace {

// Returns an invalid QVariant both when the attribute is absent and when its bytes do not parse as
// a property list, so a test cannot tell those two cases apart through it.
QVariant storedValue(Platform::ExtendedAttributes &attributes, const QString &path)
{
    const Platform::AttributeValue raw = attributes.read(path, FileTags::attributeName());
    if (!raw.value)
        return {};
    return PropertyList::parse(*raw.value).value_or(QVariant());
}

} // namespace

class TestFileTags : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void togglingAddsAndRemovesTheColour();
    void mixedSelectionTogglesEachItem();
    void unreadableOrForeignValueSurvivesAToggle_data();
    void unreadableOrForeignValueSurvivesAToggle();
    void colourNumbers_data();
    void colourNumbers();
    void coloursByName();
    void standardTagsInMenuOrder();
    void realAttributesFollowLinksAndShowInListings();
    void listsSharingOneTextAreRead();
    void relistingReadsTagsOfTouchedEntriesOnly();
    void lendingFindsEveryUntouchedRecordInAnyOrder_data();
    void lendingFindsEveryUntouchedRecordInAnyOrder();
};

void TestFileTags::togglingAddsAndRemovesTheColour()
{
    Platform::FakeExtendedAttributes attributes;
    NotificationCenter center;
    FileTags tags(attributes, &center);
    QObject context;
    int posts = 0;
    // Counts posts of tessalineFilesChanged; each toggle below should post exactly once.
    center.observe(Names::tessalineFilesChanged, &context, [&](const Notification &) { ++posts; });
    const QString path = QStringLiteral("/t/item");
    // toggleTag returns the paths it could not change, so an empty list means every path was
    // updated.
    QVERIFY(tags.toggleTag(QStringLiteral("Red"), 6, {path}).isEmpty());
    const Platform::AttributeValue raw = attributes.read(path, FileTags::attributeName());
    // The bytes begin with bplist00, the header of a binary property list. The parsed value is an
    // array holding the single tag Red\n6.
    QVERIFY(raw.value && raw.value->startsWith("bplist00"));
    QCOMPARE(storedValue(attributes, path), QVariant(QVariantList{QStringLiteral("Red\n6")}));
    QVERIFY(tags.hasTag(6, path));

    // Toggling the same colour again removes the attribute entirely, rather than leaving an empty
    // array behind.
    QVERIFY(tags.toggleTag(QStringLiteral("Red"), 6, {path}).isEmpty());
    QVERIFY(attributes.read(path, FileTags::attributeName()).isAbsent());
    QCOMPARE(posts, 2);
}

void TestFileTags::mixedSelectionTogglesEachItem()
{
    Platform::FakeExtendedAttributes attributes;
    FileTags tags(attributes);
    const QStringList paths{QStringLiteral("/t/a"), QStringLiteral("/t/b"), QStringLiteral("/t/c")};
    // setTags returns 0 on success. b gets two tags with colour 6 under different names, plus
    // Work, which has no colour.
    QCOMPARE(
        tags.setTags({QStringLiteral("Work"), QStringLiteral("Rot\n6"), QStringLiteral("Red\n6")},
                     paths[1]),
        0);
    // a and c lack colour 6, so the toggle adds Red\n6 to every path. On b, the two colour-6 tags
    // become the single Red\n6, and Work is kept.
    QVERIFY(tags.toggleTag(QStringLiteral("Red"), 6, paths).isEmpty());
    QCOMPARE(tags.tags(paths[0]), QStringList{QStringLiteral("Red\n6")});
    QCOMPARE(tags.tags(paths[1]), (QStringList{QStringLiteral("Work"), QStringLiteral("Red\n6")}));
    QCOMPARE(tags.tags(paths[2]), QStringList{QStringLiteral("Red\n6")});
}

void TestFileTags::unreadableOrForeignValueSurvivesAToggle_data()
{
    QTest::addColumn<QByteArray>("stored"); // empty: the read itself fails
    QTest::newRow("read error") << QByteArray();
    QTest::newRow("bytes that are no property list") << QByteArray("\x01\x02garbage", 9);
    QTest::newRow("a dictionary") << *PropertyList::serializeBinary(
        QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}});
    QTest::newRow("an array of numbers") << *PropertyList::serializeBinary(QVariantList{qint64(6)});
}

void TestFileTags::unreadableOrForeignValueSurvivesAToggle()
{
    QFETCH(QByteArray, stored);
    Platform::FakeExtendedAttributes attributes;
    FileTags tags(attributes);
    const QString path = QStringLiteral("/t/precious");
    // An empty row cannot be stored as a value, so it makes every read of the path fail instead.
    if (stored.isEmpty())
        attributes.failReadsOf(path);
    else
        QCOMPARE(attributes.write(path, FileTags::attributeName(), stored), 0);
    // Writes are counted from here, after the setup write, so any write made by the toggle shows
    // up as a difference.
    const int writesBefore = attributes.writeCount();

    QVERIFY(tags.tags(path).isEmpty());
    QVERIFY(!tags.hasTag(6, path));
    // A value that cannot be read or is not an array of texts is left alone. The toggle reports
    // the path as unchanged and writes nothing, so the stored bytes survive unchanged.
    QCOMPARE(tags.toggleTag(QStringLiteral("Red"), 6, {path}), QStringList{path});
    QCOMPARE(attributes.writeCount(), writesBefore);
    if (!stored.isEmpty())
        QCOMPARE(*attributes.read(path, FileTags::attributeName()).value, stored);
}

void TestFileTags::colourNumbers_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<qint64>("expected"); // -99: none
    QTest::newRow("name only") << QStringLiteral("Red") << qint64(-99);
    QTest::newRow("name and number") << QStringLiteral("Red\n6") << qint64(6);
    QTest::newRow("plus sign") << QStringLiteral("x\n+4") << qint64(4);
    QTest::newRow("minus sign") << QStringLiteral("x\n-3") << qint64(-3);
    // The number after the newline must be the whole rest of the text. A trailing space, a word,
    // or a value beyond qint64 gives no colour, while a leading plus or minus sign is accepted.
    QTest::newRow("space after number") << QStringLiteral("Red\n6 ") << qint64(-99);
    QTest::newRow("word") << QStringLiteral("Red\nsix") << qint64(-99);
    QTest::newRow("out of range") << QStringLiteral("x\n99999999999999999999") << qint64(-99);
}

void TestFileTags::colourNumbers()
{
    QFETCH(QString, tag);
    QFETCH(qint64, expected);
    QCOMPARE(FileTags::colorIndex(tag).value_or(-99), expected);
}

void TestFileTags::coloursByName()
{
    // A name with colour number 6 and the Japanese name of red map to the same colour, as do the
    // two spellings of grey in each language. Names are matched case-sensitively, so red gives no
    // colour, and Work is not a colour name at all.
    QCOMPARE(FileTags::color(QStringLiteral("Red\n6")), FileTags::color(QStringLiteral("レッド")));
    QCOMPARE(FileTags::color(QStringLiteral("Grey")), FileTags::color(QStringLiteral("Gray")));
    QCOMPARE(FileTags::color(QStringLiteral("グレー")), FileTags::color(QStringLiteral("グレイ")));
    QVERIFY(FileTags::color(QStringLiteral("Blue")).has_value());
    QVERIFY(!FileTags::color(QStringLiteral("red")).has_value());
    QVERIFY(!FileTags::color(QStringLiteral("Work")).has_value());
}

void TestFileTags::standardTagsInMenuOrder()
{
    QList<int> indexes;
    for (const FileTags::StandardTag &tag : FileTags::standardTags())
        indexes << tag.index;
    // Menu order differs from number order: red (6) first, then the others down to 1.
    QCOMPARE(indexes, (QList<int>{6, 7, 5, 2, 4, 3, 1}));
    QCOMPARE(FileTags::standardTags().first().name, QStringLiteral("Red"));
}

void TestFileTags::realAttributesFollowLinksAndShowInListings()
{
    TestSupport::TempTree tree;
    const QString target = tree.file(QStringLiteral("target.txt"));
    // User attributes may be refused, for example on some temporary file systems, so the test is
    // skipped rather than failed.
    if (!Platform::supportsUserAttributes(target))
        QSKIP("this file system refuses user attributes");
    const QString link = tree.symlink(QStringLiteral("link"), target);
    const std::unique_ptr<Platform::ExtendedAttributes> attributes =
        Platform::makeLinuxExtendedAttributes();
    const std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    FileTags tags(*attributes);
    // The tag is toggled through the link, but it is read back from the target, so the real store
    // writes to the file the link points at.
    QVERIFY(tags.toggleTag(QStringLiteral("Blue"), 4, {link}).isEmpty());
    QCOMPARE(tags.tags(target), QStringList{QStringLiteral("Blue\n4")});
    const QList<FileItem> items = FileItem::list({*fileSystem, *attributes}, tree.root(), false);
    QCOMPARE(items.size(), 2);
    // Of the two entries, link and target.txt, the second carries the tag. tagNames gives the name
    // Blue without its colour number.
    QCOMPARE(items[1].tagNames(), QStringList{QStringLiteral("Blue")});
}

void TestFileTags::listsSharingOneTextAreRead()
{
    // Three entries and two objects, as other systems write a repeated tag: the array
    // and one shared text.
    const QByteArray shared = QByteArray::fromHex("62706c6973743030"
                                                  "a3010101"
                                                  "555265640a36"
                                                  "080c"
                                                  "000000000000"
                                                  "01"
                                                  "01"
                                                  "0000000000000002"
                                                  "0000000000000000"
                                                  "0000000000000012");
    Platform::FakeExtendedAttributes attributes;
    const QString path = QStringLiteral("/t/shared");
    QCOMPARE(attributes.write(path, FileTags::attributeName(), shared), 0);
    const QString red = QStringLiteral("Red\n6");
    const FileTags tags(attributes);
    // The three array entries all resolve to one shared text, so the value reads as Red\n6 three
    // times, and colour 6 is found.
    QCOMPARE(tags.tags(path), (QStringList{red, red, red}));
    QVERIFY(tags.hasTag(6, path));
}

// A relisting takes the tags of entries untouched since the earlier listing from it,
// and reads them again for an entry that is another file now.
void TestFileTags::relistingReadsTagsOfTouchedEntriesOnly()
{
    TestSupport::TempTree tree;
    const QString kept = tree.file(QStringLiteral("kept.txt"));
    const QString swapped = tree.file(QStringLiteral("swapped.txt"));
    Platform::FakeExtendedAttributes attributes;
    FileTags tags(attributes);
    QCOMPARE(tags.setTags({QStringLiteral("Red\n6")}, kept), 0);
    QCOMPARE(tags.setTags({QStringLiteral("Blue\n4")}, swapped), 0);
    const std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    const FileItem::Services services{*fileSystem, attributes};
    const QList<FileItem> first = FileItem::list(services, tree.root(), false);
    QCOMPARE(first[0].tagNames(), QStringList{QStringLiteral("Red")});
    QCOMPARE(first[1].tagNames(), QStringList{QStringLiteral("Blue")});

    // Another file takes the name: a new inode. Reads of both now fail, so what the
    // relisting shows tells whether it read.
    const QString other = tree.file(QStringLiteral("other"));
    QVERIFY(QFile::rename(swapped, swapped + QStringLiteral(".old")));
    QVERIFY(QFile::rename(other, swapped));
    // With reads of both paths failing, a tag that appears can only have come from the earlier
    // listing.
    attributes.failReadsOf(kept);
    attributes.failReadsOf(swapped);
    // Passing first as the earlier listing lets matching entries take their tags without a read.
    const QList<FileItem> again = FileItem::list(services, tree.root(), false, first);
    QCOMPARE(again[0].path(), kept);
    QCOMPARE(again[0].tagNames(), QStringList{QStringLiteral("Red")});
    QCOMPARE(again[1].path(), swapped);
    // swapped.txt is now another file, so its tags are read again. The read fails, and the entry
    // ends up with none.
    QVERIFY(again[1].tagNames().isEmpty());
    // The relisted kept entry equals the earlier one in full, not only in its tags.
    QCOMPARE(again[0], first[0]);

    // Lending alone reads nothing and counts what is left to read: the file that took
    // the name and the one renamed away.
    QList<FileItem> lent = FileItem::listEntries(services, tree.root(), false);
    // The listing is now kept.txt, swapped.txt and swapped.txt.old. Only kept.txt matches an
    // earlier record, which leaves 2 to read.
    QCOMPARE(FileTags::lendTagsInto(lent, first), 2);
    QCOMPARE(lent[0].tagNames(), QStringList{QStringLiteral("Red")});
    QVERIFY(lent[1].tagNames().isEmpty());

    // Without an earlier listing everything is read.
    QVERIFY(FileItem::list(services, tree.root(), false)[0].tagNames().isEmpty());
}

// Earlier listings in the same order are walked along, in another order looked up:
// either way every untouched record lends its tags and only the others count.
void TestFileTags::lendingFindsEveryUntouchedRecordInAnyOrder_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<qsizetype>("unknown");
    // Only one added and one touched leave a record without a match, so they expect 1 unknown;
    // every other change expects 0.
    for (const char *change : {"same", "one added", "many removed", "one touched", "reversed"})
        QTest::newRow(change) << QString::fromLatin1(change)
                              << qsizetype(QByteArray(change) == "one added" ||
                                                   QByteArray(change) == "one touched"
                                               ? 1
                                               : 0);
}

void TestFileTags::lendingFindsEveryUntouchedRecordInAnyOrder()
{
    QFETCH(QString, change);
    QFETCH(qsizetype, unknown);
    // Builds a record with the path /f/ followed by three zero-padded digits, the name being those
    // digits, and inode n + 1. Record 100 therefore has inode 101, outside the 1 to 60 of the
    // earlier listing.
    const auto record = [](int n, qint64 changed, const QStringList &tags) {
        FileItem::Fields f;
        f.path = QStringLiteral("/f/%1").arg(n, 3, 10, QLatin1Char('0'));
        f.fileName = f.name = f.path.mid(3);
        f.inode = quint64(n + 1);
        f.changed = changed;
        f.tagNames = tags;
        return FileItem(f);
    };
    QList<FileItem> previous;
    QList<FileItem> items;
    // The earlier listing carries Tag n for each of 60 records. The new listing has the same
    // records without tags, all with change time 7.
    for (int n = 0; n < 60; ++n) {
        previous.append(record(n, 7, {QStringLiteral("Tag %1").arg(n)}));
        items.append(record(n, 7, {}));
    }
    if (change == QLatin1String("one added"))
        items.insert(30, record(100, 7, {}));
    if (change == QLatin1String("many removed"))
        items.remove(10, 20);
    if (change == QLatin1String("one touched"))
        items[5] = record(5, 8, {});
    if (change == QLatin1String("reversed"))
        std::reverse(previous.begin(), previous.end());
    QCOMPARE(FileTags::lendTagsInto(items, previous), unknown);
    for (const FileItem &item : std::as_const(items)) {
        // A record lends only when its inode existed before and its change time is still 7. Since
        // inode is n + 1, the lent tag is Tag of inode − 1; inode 31, for example, gets Tag 30.
        const bool lent = item.inode() <= 60 && item.changedForCompare() == 7;
        QCOMPARE(item.tagNames(), lent ? QStringList{QStringLiteral("Tag %1").arg(item.inode() - 1)}
                                       : QStringList());
    }
}

VEL_TEST_MAIN_CORE(TestFileTags)
#include "test_file_tags.moc"
