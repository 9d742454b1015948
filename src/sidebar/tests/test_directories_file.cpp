/*
 * Tests the codec that turns the sidebar's category tree into JSON and back. It checks that a
 * round trip keeps every field, the layout of the written text, which old or foreign inputs are
 * read and which are refused, and the older flat folder list. It also checks symbol-name
 * migration, shrinking icon pictures to PNG, and the check on icon file names. sampleTree supplies
 * a tree that sets the optional fields at several depths. categoryJson wraps one folder record,
 * plus any keys a row adds, in an otherwise valid document with fresh ids. Every test works in
 * memory and is independent of the others.
 */
#include "sidebar/directories_file.h"

#include "core/uuid_text.h"
#include "testsupport/test_main.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Core::RegisteredDirectory;
using namespace Sidebar;

namespace {

RegisteredDirectory folder(const QString &path)
{
    return RegisteredDirectory::make(path);
}

// Builds three levels of folders (Work, then docs, then old) with a display name, a tint and a
// custom icon at different depths. It adds a second top folder with nothing set and a second
// category with no folders, so both full and empty records are exercised.
QList<SidebarCategory> sampleTree()
{
    RegisteredDirectory work = folder(QStringLiteral("/home/u/Work"));
    work.displayName = QStringLiteral("仕事");
    work.tint = Core::SidebarTint::Purple;
    RegisteredDirectory docs = folder(QStringLiteral("/home/u/Work/docs"));
    docs.customIconFile = QStringLiteral("x.png");
    docs.children.append(folder(QStringLiteral("/home/u/Work/docs/old")));
    work.children.append(docs);
    SidebarCategory category = SidebarCategory::make(QStringLiteral("Projects"));
    category.symbolName = QStringLiteral("star.fill");
    category.directories = {work, folder(QStringLiteral("/tmp"))};
    return {category, SidebarCategory::make(QStringLiteral("Empty"))};
}

// extra is placed right after the path inside the folder object, so it must begin with a comma.
// For example, the argument ,"tint":"teal" gives {"id":…,"path":"/a","tint":"teal"}. An empty
// extra leaves the record with only id and path. Both ids are fresh on every call.
QByteArray categoryJson(const QString &extra)
{
    return QStringLiteral(R"([{"id":"%1","name":"C","directories":[
        {"id":"%2","path":"/a"%3}]}])")
        .arg(Core::uuidText(QUuid::createUuid()), Core::uuidText(QUuid::createUuid()), extra)
        .toUtf8();
}

} // namespace

class TestDirectoriesFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void treeSurvivesTheFile();
    void writtenFormIsSortedAndLeavesUnsetFieldsOut();
    void readingToleratesWhatOlderWritersLeft_data();
    void readingToleratesWhatOlderWritersLeft();
    void oneFaultRejectsTheWholeDocument_data();
    void oneFaultRejectsTheWholeDocument();
    void flatListIsNotACategoryList();
    void symbolNamesMigrateOnceAtEveryDepth();
    void iconsAreScaledDownOnly_data();
    void iconsAreScaledDownOnly();
    void iconNamesMustStayInsideTheIconsFolder_data();
    void iconNamesMustStayInsideTheIconsFolder();
};

void TestDirectoriesFile::treeSurvivesTheFile()
{
    const auto tree = sampleTree();
    // Comparing the whole decoded tree with the original checks order, nesting and every optional
    // field at once.
    const auto decoded = decodeCategories(encodeCategories(tree));
    QVERIFY(decoded);
    QCOMPARE(*decoded, tree);
}

void TestDirectoriesFile::writtenFormIsSortedAndLeavesUnsetFieldsOut()
{
    const auto tree = sampleTree();
    const QByteArray json = encodeCategories(tree);
    // Unset optionals must be left out of the text, not written as null.
    QVERIFY(!json.contains("null"));
    QVERIFY(json.contains(Core::uuidText(tree[0].id).toUtf8()));
    // The ids are written in upper case, as uuidText produces them.
    QVERIFY(Core::uuidText(tree[0].id) == Core::uuidText(tree[0].id).toUpper());
    // Pretty-printed with one key a line, in alphabetical order.
    QVERIFY(json.contains("\n"));
    QVERIFY(json.indexOf("\"directories\"") < json.indexOf("\"id\""));
    QVERIFY(json.indexOf("\"id\"") < json.indexOf("\"name\""));

    const QJsonArray array = QJsonDocument::fromJson(json).array();
    // The "Empty" category sets none of its optional fields. Its only keys are therefore these
    // three, with directories written even though the list is empty.
    const QJsonObject empty = array[1].toObject();
    QCOMPARE(empty.keys(), (QStringList{QStringLiteral("directories"), QStringLiteral("id"),
                                        QStringLiteral("name")}));
    // The /tmp folder record is the second entry of the first category. It too carries an empty
    // children array, while its unset optional fields are left out.
    const QJsonObject tmp =
        array[0].toObject()[QLatin1String("directories")].toArray()[1].toObject();
    QCOMPARE(tmp.keys(), (QStringList{QStringLiteral("children"), QStringLiteral("id"),
                                      QStringLiteral("path")}));
}

// Each row is the text that categoryJson puts inside an otherwise valid folder record.
void TestDirectoriesFile::readingToleratesWhatOlderWritersLeft_data()
{
    QTest::addColumn<QString>("extra");
    QTest::newRow("no children key") << QString();
    QTest::newRow("null children") << QStringLiteral(R"(,"children":null)");
    QTest::newRow("null optional fields") << QStringLiteral(
        R"(,"displayName":null,"tint":null,"symbolName":null,"customIconFile":null)");
    QTest::newRow("unknown keys") << QStringLiteral(R"(,"bookmark":"AAAA","x":{"y":1})");
}

void TestDirectoriesFile::readingToleratesWhatOlderWritersLeft()
{
    QFETCH(QString, extra);
    // Every row must decode to a folder at /a with no children and with display name, tint and
    // symbol unset.
    const auto decoded = decodeCategories(categoryJson(extra));
    QVERIFY(decoded);
    const RegisteredDirectory &directory = decoded->at(0).directories.at(0);
    QCOMPARE(directory.path, QStringLiteral("/a"));
    QVERIFY(directory.children.isEmpty());
    QVERIFY(!directory.displayName && !directory.tint && !directory.symbolName);
    // What was unknown or null is gone at the next write.
    const QByteArray rewritten = encodeCategories(*decoded);
    QVERIFY(!rewritten.contains("null") && !rewritten.contains("bookmark"));
}

// Each row has exactly one fault, at any depth or at the top: the braced id and the child whose id
// is "x" show that ids must be bare UUID text. The empty and non-JSON inputs are included too.
void TestDirectoriesFile::oneFaultRejectsTheWholeDocument_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("unknown tint") << categoryJson(QStringLiteral(R"(,"tint":"teal")"));
    QTest::newRow("path of wrong type") << QByteArray(
        R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","name":"C","directories":[{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","path":3}]}])");
    QTest::newRow("id not a uuid") << QByteArray(R"([{"id":"nope","name":"C"}])");
    QTest::newRow("braced id") << QByteArray(
        R"([{"id":"{6F9619FF-8B86-D011-B42D-00CF4FC964FF}","name":"C"}])");
    QTest::newRow("missing name and path")
        << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF"}])");
    QTest::newRow("nested fault") << categoryJson(
        QStringLiteral(R"(,"children":[{"id":"x","path":"/b"}])"));
    QTest::newRow("not json") << QByteArray("{[");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("object at top") << QByteArray("{}");
}

void TestDirectoriesFile::oneFaultRejectsTheWholeDocument()
{
    QFETCH(QByteArray, json);
    // Both decoders are asked, so no row can be read as either format.
    QVERIFY(!decodeCategories(json));
    QVERIFY(!decodeFlatDirectories(json));
}

void TestDirectoriesFile::flatListIsNotACategoryList()
{
    // A flat list holds folder records with no name or directories key, so decodeCategories
    // refuses it while decodeFlatDirectories accepts it. This includes the lower-case id of the
    // first record.
    const QByteArray flat = R"([{"id":"6f9619ff-8b86-d011-b42d-00cf4fc964ff","path":"/a",
        "children":[{"id":"6F9619FF-8B86-D011-B42D-00CF4FC96400","path":"/a/b","symbolName":"globe"}]}])";
    QVERIFY(!decodeCategories(flat));
    const auto directories = decodeFlatDirectories(flat);
    QVERIFY(directories);
    // The nested child and its symbol survive the flat decode.
    QCOMPARE(directories->at(0).children.at(0).path, QStringLiteral("/a/b"));
    QCOMPARE(directories->at(0).children.at(0).symbolName,
             std::optional<QString>(QStringLiteral("globe")));
    // An empty array is a valid category list with no categories.
    QCOMPARE(decodeCategories("[]"),
             std::optional<QList<SidebarCategory>>(QList<SidebarCategory>{}));
}

// Symbols are changed on a category and on a folder three levels down. A name with no migration
// rule is left as it was.
void TestDirectoriesFile::symbolNamesMigrateOnceAtEveryDepth()
{
    auto tree = sampleTree();
    tree[0].symbolName = QStringLiteral("yensign.circle.fill");
    tree[0].directories[0].children[0].children[0].symbolName = QStringLiteral("star");
    tree[0].directories[1].symbolName = QStringLiteral("custom.name");
    // Returns true because something changed.
    QVERIFY(migrateSymbolNames(tree));
    QCOMPARE(tree[0].symbolName, std::optional<QString>(QStringLiteral("dollarsign")));
    QCOMPARE(tree[0].directories[0].children[0].children[0].symbolName,
             std::optional<QString>(QStringLiteral("star.fill")));
    QCOMPARE(tree[0].directories[1].symbolName,
             std::optional<QString>(QStringLiteral("custom.name")));
    // A second pass finds nothing left to change and returns false, so the migration runs only
    // once.
    QVERIFY(!migrateSymbolNames(tree));
}

void TestDirectoriesFile::iconsAreScaledDownOnly_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("expected");
    // The longer side is capped at the limit and the other side is scaled in proportion. 512×256
    // becomes 64×32, 100×200 becomes 32×64, and 1000×3 gives 0.192 pixels of height, which is kept
    // at 1. 40×20 is already under the limit and is not enlarged.
    QTest::newRow("wide is halved to 64") << QSize(512, 256) << QSize(64, 32);
    QTest::newRow("small stays") << QSize(40, 20) << QSize(40, 20);
    QTest::newRow("thin keeps one pixel") << QSize(1000, 3) << QSize(64, 1);
    QTest::newRow("tall") << QSize(100, 200) << QSize(32, 64);
}

void TestDirectoriesFile::iconsAreScaledDownOnly()
{
    QFETCH(QSize, source);
    QFETCH(QSize, expected);
    QImage image(source, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Returns an optional byte array. The check below looks for the PNG signature before decoding
    // the bytes back to measure their size.
    const auto png = scaledPNGData(image, 64);
    QVERIFY(png);
    QVERIFY(png->startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(*png).size(), expected);
}

// Only a bare file name passes. Any slash, an absolute path, "." and "..", and the empty name are
// refused.
void TestDirectoriesFile::iconNamesMustStayInsideTheIconsFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("own form") << QStringLiteral("A-B.png") << true;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("climbs out") << QStringLiteral("../../.bashrc") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
    QTest::newRow("sub folder") << QStringLiteral("a/b.png") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
}

void TestDirectoriesFile::iconNamesMustStayInsideTheIconsFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(isPlainIconFileName(name), plain);
}

VEL_TEST_MAIN(TestDirectoriesFile)
#include "test_directories_file.moc"
