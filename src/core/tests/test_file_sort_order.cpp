/*
 * Tests how file items are ordered by a column and a direction, how the chosen order is kept in
 * user defaults, and that ordering by name matches a locale's collator exactly. The helper item
 * builds a FileItem under /f/, a folder whenever no size is given, and sortedNamesOf reduces a
 * sorted list to its names for comparison. Sorting goes from FileSortOrderStore::comparator into
 * sortFileItems. Loading and saving read and write the fileSortColumn and fileSortAscending keys
 * of a settings file in a temporary tree.
 */
#include "core/file_sort_order.h"
#include "core/file_sort_order_store.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QCollator>
#include <QRandomGenerator>

#include <algorithm>

using namespace Core;

namespace {

// The default size of -1 makes the item a folder, because isDirectory is set from size < 0.
// modified defaults to absentTime and kind to empty, so the size, date and kind rows can each
// leave one item without a value.
FileItem item(const QString &name, qint64 size = -1, qint64 modified = FileItem::absentTime,
              const QString &kind = {})
{
    FileItem::Fields f;
    f.path = QStringLiteral("/f/") + name;
    f.fileName = f.name = name;
    f.isDirectory = size < 0;
    f.size = size;
    f.modified = modified;
    f.kind = kind;
    return FileItem(f);
}

QStringList sortedNamesOf(const QList<FileItem> &items)
{
    QStringList names;
    for (const FileItem &i : items)
        names << i.name();
    return names;
}

} // namespace

class TestFileSortOrder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sortsByEachColumn_data();
    void sortsByEachColumn();
    void loadsDefaultsAndRefusesStrangeValues_data();
    void loadsDefaultsAndRefusesStrangeValues();
    void savesFirstComparatorOnly();
    void nameOrderIsTheCollatorsForEveryName_data();
    void nameOrderIsTheCollatorsForEveryName();
};

void TestFileSortOrder::sortsByEachColumn_data()
{
    QTest::addColumn<QList<FileItem>>("items");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("expected");

    // x2 comes before x10 because digits compare by value. b and B compare equal, so they stay in
    // their listing order, b then B.
    QTest::newRow("name: digits by value, case ignored, ties keep order")
        << QList<FileItem>{item(QStringLiteral("x10")), item(QStringLiteral("b")),
                           item(QStringLiteral("x2")), item(QStringLiteral("B")),
                           item(QStringLiteral("a"))}
        << int(FileSortColumn::Name) << true
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B"),
                       QStringLiteral("x2"), QStringLiteral("x10")};
    // dir is a folder, of size -1. It still comes last when sizes run from largest to smallest, so
    // folders are not simply the smallest entries.
    QTest::newRow("size descending: largest first, folders last")
        << QList<FileItem>{item(QStringLiteral("dir")), item(QStringLiteral("small"), 1),
                           item(QStringLiteral("big"), 900), item(QStringLiteral("mid"), 50)}
        << int(FileSortColumn::Size) << false
        << QStringList{QStringLiteral("big"), QStringLiteral("mid"), QStringLiteral("small"),
                       QStringLiteral("dir")};
    // none is given no date and keeps absentTime, which sorts ahead of the two real dates when
    // ascending.
    QTest::newRow("modified ascending: absent dates first")
        << QList<FileItem>{item(QStringLiteral("new"), 1, 300), item(QStringLiteral("none"), 1),
                           item(QStringLiteral("old"), 1, 100)}
        << int(FileSortColumn::Modified) << true
        << QStringList{QStringLiteral("none"), QStringLiteral("old"), QStringLiteral("new")};
    // n has no kind and comes first. PDF comes before image, so kinds are not compared
    // case-insensitively.
    QTest::newRow("kind: absent first, upper case before lower case")
        << QList<FileItem>{item(QStringLiteral("l"), 1, 0, QStringLiteral("image")),
                           item(QStringLiteral("u"), 1, 0, QStringLiteral("PDF")),
                           item(QStringLiteral("n"), 1)}
        << int(FileSortColumn::Kind) << true
        << QStringList{QStringLiteral("n"), QStringLiteral("u"), QStringLiteral("l")};
    QTest::newRow("equal sizes keep their order descending too")
        << QList<FileItem>{item(QStringLiteral("first"), 5), item(QStringLiteral("second"), 5)}
        << int(FileSortColumn::Size) << false
        << QStringList{QStringLiteral("first"), QStringLiteral("second")};
}

void TestFileSortOrder::sortsByEachColumn()
{
    QFETCH(QList<FileItem>, items);
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, expected);
    // The single comparator is wrapped in a FileSortOrder, the same type that load returns.
    sortFileItems(items,
                  FileSortOrder{FileSortOrderStore::comparator(FileSortColumn(column), ascending)});
    QCOMPARE(sortedNamesOf(items), expected);
}

void TestFileSortOrder::loadsDefaultsAndRefusesStrangeValues_data()
{
    QTest::addColumn<QVariant>("column");
    QTest::addColumn<QVariant>("ascending");
    QTest::addColumn<int>("expectedColumn");
    QTest::addColumn<bool>("expectedAscending");
    // With neither key stored, the order falls back to name, ascending.
    QTest::newRow("nothing stored")
        << QVariant() << QVariant() << int(FileSortColumn::Name) << true;
    QTest::newRow("valid") << QVariant(QStringLiteral("size")) << QVariant(false)
                           << int(FileSortColumn::Size) << false;
    // The column text is matched case-sensitively, so Size is refused and the column falls back to
    // Name. The stored false for ascending is still used, because each key is checked on its own.
    QTest::newRow("other letter case") << QVariant(QStringLiteral("Size")) << QVariant(false)
                                       << int(FileSortColumn::Name) << false;
    // The text false is not a boolean, so ascending falls back to true. The valid column kind is
    // kept all the same.
    QTest::newRow("ascending stored as text")
        << QVariant(QStringLiteral("kind")) << QVariant(QStringLiteral("false"))
        << int(FileSortColumn::Kind) << true;
}

void TestFileSortOrder::loadsDefaultsAndRefusesStrangeValues()
{
    QFETCH(QVariant, column);
    QFETCH(QVariant, ascending);
    TestSupport::TempTree tree;
    // Each row writes its own settings.json in a fresh temporary tree, so no row sees values
    // stored by another.
    UserDefaults defaults(tree.path(QStringLiteral("settings.json")));
    defaults.setValue(QStringLiteral("fileSortColumn"), column);
    defaults.setValue(QStringLiteral("fileSortAscending"), ascending);
    const FileSortOrder order = FileSortOrderStore::load(defaults);
    QCOMPARE(order.size(), 1);
    QTEST(int(order.first().column), "expectedColumn");
    QTEST(order.first().ascending, "expectedAscending");
}

void TestFileSortOrder::savesFirstComparatorOnly()
{
    TestSupport::TempTree tree;
    UserDefaults defaults(tree.path(QStringLiteral("settings.json")));
    // Saving an empty order writes no column at all; it does not store some default in its place.
    FileSortOrderStore::save({}, defaults);
    QVERIFY(!defaults.hasStoredValue(QStringLiteral("fileSortColumn")));
    // Two comparators are given, but only the first, Created descending, is stored. It is written
    // as the lower-case text created.
    FileSortOrderStore::save({FileSortOrderStore::comparator(FileSortColumn::Created, false),
                              FileSortOrderStore::comparator(FileSortColumn::Size, true)},
                             defaults);
    QCOMPARE(defaults.value(QStringLiteral("fileSortColumn")).toString(),
             QStringLiteral("created"));
    QCOMPARE(defaults.value(QStringLiteral("fileSortAscending")), QVariant(false));
    // A reload yields the saved comparator again, so the stored text and the column map to each
    // other both ways.
    QCOMPARE(FileSortOrderStore::load(defaults).first(),
             FileSortOrderStore::comparator(FileSortColumn::Created, false));
}

// Names of plain ASCII are ordered without asking the collator for each; whatever the
// names, the order must be exactly the collator's, ties kept in listing order.
void TestFileSortOrder::nameOrderIsTheCollatorsForEveryName_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<QString>("beginning");
    // The alphabet mixes both cases, digits, a space and many punctuation marks, so random names
    // made from it cover the ASCII shortcut in sortFileItems.
    const QString ascii = QStringLiteral("aAbBzZ09 _-.,~()[]!#$%&+=@^`{}'01");
    QTest::newRow("English, ASCII") << QStringLiteral("en_US") << ascii << QString();
    QTest::newRow("Japanese, ASCII") << QStringLiteral("ja_JP") << ascii << QString();
    QTest::newRow("German, ASCII") << QStringLiteral("de_DE") << ascii << QString();
    // Czech treats ch as a single letter, so a name order built from single characters alone would
    // differ from the collator's.
    QTest::newRow("Czech: ch is one letter")
        << QStringLiteral("cs_CZ") << QStringLiteral("chCHhcis0") << QString();
    QTest::newRow("control characters count for nothing")
        << QStringLiteral("en_US") << QStringLiteral("ab1\x01\x1f\x7f") << QString();
    QTest::newRow("some names not ASCII")
        << QStringLiteral("en_US") << QStringLiteral("aeé1ア") << QString();
    // A beginning every name shares is left out of the keys, short of a run of digits.
    QTest::newRow("every name begins alike")
        << QStringLiteral("en_US") << ascii << QStringLiteral("File-");
    // The beginning ends in digits, and the alphabet can add more. IMG_20249 and IMG_2024a share
    // IMG_2024, but 20249 is one number when digits compare by value, so the shared part cannot be
    // cut inside it.
    QTest::newRow("every name begins alike, up to digits")
        << QStringLiteral("en_US") << QStringLiteral("aB0 .9") << QStringLiteral("IMG_2024");
}

void TestFileSortOrder::nameOrderIsTheCollatorsForEveryName()
{
    QFETCH(QString, locale);
    QFETCH(QString, alphabet);
    QFETCH(QString, beginning);
    // The default locale is saved here and restored before the comparison, so a failing row does
    // not leave other tests in this locale.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    // A fixed seed gives every run the same 3000 names, so a failure can be repeated.
    QRandomGenerator random(42);
    QList<FileItem> items;
    for (int i = 0; i < 3000; ++i) {
        QString name = beginning;
        // Each name gets 1 to 8 characters from the alphabet. About one name in four then gets a
        // number from 0 to 99999, which feeds numeric comparison of long digit runs.
        const int length = 1 + random.bounded(8);
        for (int c = 0; c < length; ++c)
            name += alphabet[random.bounded(alphabet.size())];
        if (random.bounded(4) == 0)
            name += QString::number(random.bounded(100000));
        items.append(item(name));
    }
    // The collator is set up as the name order is expected to work: case ignored, digits compared
    // by value, punctuation counted.
    QCollator collator{QLocale(locale)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    collator.setIgnorePunctuation(false);
    QList<FileItem> expected = items;
    // stable_sort keeps names the collator calls equal in their listing order, which sortFileItems
    // must do as well.
    std::stable_sort(expected.begin(), expected.end(), [&](const FileItem &a, const FileItem &b) {
        return collator.compare(a.name(), b.name()) < 0;
    });
    QList<FileItem> sorted = items;
    sortFileItems(sorted, FileSortComparator{FileSortColumn::Name, true});
    QLocale::setDefault(before);
    QCOMPARE(sortedNamesOf(sorted), sortedNamesOf(expected));
}

VEL_TEST_MAIN_CORE(TestFileSortOrder)
#include "test_file_sort_order.moc"
