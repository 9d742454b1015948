/*
 * Tests DirectoryStore, which keeps the sidebar's categories of registered folders in a JSON file
 * under a base folder. The tests cover reading that file at start, naming the default category,
 * converting older formats and keeping unreadable files aside. They also cover file permissions,
 * edits to the tree, the signals around each edit, and the custom-icon files in the Icons folder.
 * Most tests build a Fixture over a temporary folder tree, or a bare store over a TempTree, and
 * then compare categories() with what a second store reading the same base folder finds. Because
 * the store hands its writes to Core::BackgroundSaver, settle waits for them and runs queued
 * events before the file is read. iconSet also waits for an icon setter's completion callback.
 */
#include "sidebar/directory_store.h"

#include "core/background_saver.h"
#include "core/uuid_text.h"
#include "platform/fake_file_system.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "sidebar/directories_file.h"
#include "sidebar/icon_folder.h"
#include "testsupport/picture_bombs.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <QSignalSpy>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

using Core::RegisteredDirectory;
using Sidebar::DirectoryStore;
using Sidebar::SidebarCategory;
using TestSupport::TempTree;

namespace {

// The machine's file system, which the stores read their icons through.
Platform::FileSystem &disk()
{
    // The function-local static is created on first use and lives until the process ends. Every
    // store made from disk() therefore shares one local file system that outlives it.
    static const std::unique_ptr<Platform::FileSystem> local = Platform::makeLocalFileSystem();
    return *local;
}

} // namespace

namespace {

// A path relative to the TempTree root. Stores here use "base" as their folder, so this is the
// file they read and write.
const QString fileName = QStringLiteral("base/directories.json");

QStringList names(const DirectoryStore &store)
{
    QStringList result;
    for (const auto &category : store.categories())
        result << category.name;
    return result;
}

// Keeps only the last path component, so expected lists can be written without the temporary root.
// For example, "/tmp/…/one" gives "one".
QStringList paths(const QList<RegisteredDirectory> &directories)
{
    QStringList result;
    for (const auto &directory : directories)
        result << QFileInfo(directory.path).fileName();
    return result;
}

// Every folder id in the tree, at any depth.
QSet<QUuid> allIds(const QList<SidebarCategory> &categories)
{
    QSet<QUuid> ids;
    // The std::function lets the lambda call itself for each children list. The QSet collapses
    // repeated ids, which is what lets repeatedIdsAreRenewedInMemoryOnly count distinct ids.
    std::function<void(const QList<RegisteredDirectory> &)> walk = [&](const auto &list) {
        for (const auto &d : list) {
            ids.insert(d.id);
            walk(d.children);
        }
    };
    for (const auto &c : categories)
        walk(c.directories);
    return ids;
}

// Lets the writes handed over land and the steps that follow them (icon files going)
// run.
bool settle(DirectoryStore &store)
{
    // The bool is what waitForWrites reports for the store's file, and tests read it as "the tree
    // was saved". processEvents then runs whatever the finished write queued back to this thread,
    // such as removing replaced icon files.
    const bool saved = bool(Core::BackgroundSaver::waitForWrites(store.filePath()));
    QCoreApplication::processEvents();
    return saved;
}

// Sets an icon and waits until its image was read and written and the tree saved: true
// when the icon was set.
bool iconSet(DirectoryStore &store, const std::function<bool(DirectoryStore::IconDone)> &set)
{
    // result stays empty until the setter's callback reports whether the icon was set.
    std::optional<bool> result;
    // A setter that refuses at once (for example, for an unknown id) returns false and is not
    // waited on.
    if (!set([&](bool done) { result = done; }))
        return false;
    // A wait that times out also counts as not set.
    if (!TestSupport::waitFor([&] { return result.has_value(); }))
        return false;
    (void)settle(store);
    return *result;
}

// The tree an observer sees at each announcement, as the windows read it then.
struct Announcements
{
    QList<QList<SidebarCategory>> trees;

    explicit Announcements(const DirectoryStore &store)
    {
        // Copies categories() at the moment of each emission, so a test can check every
        // intermediate tree an observer could have seen, not just the final one.
        QObject::connect(&store, &DirectoryStore::categoriesChanged, &store,
                         [this, &store] { trees.append(store.categories()); });
    }
};

// A store over a tree: category "A" with folders one, two, three; "one" holds
// one/x and one/y; one/x holds one/x/deep.
struct Fixture
{
    TempTree tree;
    std::unique_ptr<DirectoryStore> store;

    // On disk, "other" exists but is not registered and "file.txt" is a plain file. Because the
    // file starts as "[]" and no category is named, the first addDirectory creates the "General"
    // category, and the top-level order becomes one, two, three.
    Fixture()
    {
        for (const char *folder : {"one/x/deep", "one/y", "two", "three", "other"})
            tree.folder(QString::fromLatin1(folder));
        tree.file(QStringLiteral("file.txt"), "x");
        tree.file(fileName, "[]");
        store = std::make_unique<DirectoryStore>(disk(), tree.path(QStringLiteral("base")));
        for (const char *folder : {"one", "two", "three"})
            store->addDirectory(path(folder));
        // Children are added through updateDirectory, so each nesting step is one edit and one
        // save.
        store->updateDirectory(id("one"), [&](RegisteredDirectory &d) {
            d.addChild(path("one/x"));
            d.addChild(path("one/y"));
        });
        store->updateDirectory(id("one/x"),
                               [&](RegisteredDirectory &d) { d.addChild(path("one/x/deep")); });
        // The file holds these folders before a test reads it: the store writes off the
        // main thread.
        (void)settle(*store);
    }
    QString path(const char *relative) const { return tree.path(QString::fromLatin1(relative)); }
    // A depth-first search through every category. A path that is not registered gives a null
    // QUuid; for example, id("other") is null until a test registers it.
    QUuid id(const char *relative) const
    {
        std::function<QUuid(const QList<RegisteredDirectory> &)> find = [&](const auto &list) {
            for (const auto &d : list) {
                if (d.path == path(relative))
                    return d.id;
                if (QUuid found = find(d.children); !found.isNull())
                    return found;
            }
            return QUuid();
        };
        for (const auto &c : store->categories())
            if (QUuid found = find(c.directories); !found.isNull())
                return found;
        return {};
    }
    // Looks only at the first category, which is the only one the fixture makes.
    QList<RegisteredDirectory> top() const { return store->categories().at(0).directories; }
};

} // namespace

class TestDirectoryStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingFileGivesGeneralAndWritesNothing();
    void aFileNotReadYetIsNeverWrittenOver();
    void unwrittenGeneralFollowsTheLanguage();
    void writtenDefaultNameReadsInTheLanguageOfTheStart();
    void emptyListStaysEmptyUntilAFolderIsRegistered();
    void olderFlatListIsConvertedAtOnce();
    void oldSymbolNamesAreRewrittenAtOnce();
    void aFifoInPlaceOfTheFileIsNotWaitedOn();
    void whatCannotBeReadIsKeptAsideWithoutAWait_data();
    void whatCannotBeReadIsKeptAsideWithoutAWait();
    void fileIsPrivateFromTheStart_data();
    void fileIsPrivateFromTheStart();
    void repeatedIdsAreRenewedInMemoryOnly();
    void unreadableFileIsKeptAsideBeforeTheFirstSave_data();
    void unreadableFileIsKeptAsideBeforeTheFirstSave();
    void registeringRefusesNonFoldersAndDuplicates();
    void aFolderNamedWithBytesThatAreNotUtf8IsRegistered();
    void categoriesMoveByGap_data();
    void categoriesMoveByGap();
    void childrenMoveByGap();
    void foldersNeverMoveIntoThemselves();
    void moveToCategory();
    void idsMayPointIntoTheStoredTree_data();
    void idsMayPointIntoTheStoredTree();
    void pathLookupStopsAtDirectChildren();
    void registeredFoldersFollowMovedFolders();
    void deletingRemovesIconsAtEveryDepthButNothingOutside();
    void displayNamesAreTrimmed();
    void everyEditIsAnnounced();
    void movesAnnounceOnceWithTheWholeTree_data();
    void movesAnnounceOnceWithTheWholeTree();
    void removingAnnouncesOnceAndSavesTheTree();
    void appearanceKeepsOneIconFile();
    void iconPicturesAreReadWithinABudget();
    void iconsAreReadThroughTheHandedFileSystem();
    void appearanceOperations_data();
    void appearanceOperations();
    void replacedIconsGoOnlyAfterTheSave_data();
    void replacedIconsGoOnlyAfterTheSave();
    void anIconReplacedAsTheStoreGoesGoesToo();
    void observersAreToldAroundEveryChange();
};

// With no file at all, the single category takes its name from the function handed in.
void TestDirectoryStore::missingFileGivesGeneralAndWritesNothing()
{
    TempTree tree;
    DirectoryStore store(disk(), tree.path(QStringLiteral("base")),
                         [] { return QStringLiteral("基本"); });
    QCOMPARE(names(store), QStringList{QStringLiteral("基本")});
    // Starting writes nothing. The file appears only once something is edited.
    QVERIFY(!tree.exists(fileName));
    // The Icons folder is made at start even though the file is not.
    QVERIFY(QFileInfo(store.iconsDir()).isDir());
    QVERIFY(!store.foundUnreadableFile()); // a first start is no fault to report
}

// The category made for a missing file is named in the language of the moment, and
// keeps following the language once written, as long as the user has not renamed it; a
// name the user gave stays in every language.
void TestDirectoryStore::unwrittenGeneralFollowsTheLanguage()
{
    TempTree tree;
    tree.folder(QStringLiteral("f"));
    // Captured by reference, so changing this variable changes what the store's name function
    // returns the next time followLanguage asks.
    QString language = QStringLiteral("General");
    DirectoryStore store(disk(), tree.path(QStringLiteral("base")), [&] { return language; });
    QSignalSpy changed(&store, &DirectoryStore::categoriesChanged);

    language = QStringLiteral("Allgemein");
    // The untouched default category is renamed in place, with exactly one announcement.
    store.followLanguage();
    QCOMPARE(names(store), QStringList{QStringLiteral("Allgemein")});
    QCOMPARE(changed.count(), 1);
    store.followLanguage();
    QCOMPARE(changed.count(), 1); // nothing changed, nothing announced
    QVERIFY(!tree.exists(fileName));

    // Registering a folder and adding a category make the default category part of a written file,
    // and it still follows the language after that.
    QVERIFY(store.addDirectory(tree.path(QStringLiteral("f"))));
    QVERIFY(store.addCategory(QStringLiteral("Work")));
    language = QStringLiteral("عام");
    store.followLanguage();
    QCOMPARE(names(store), (QStringList{QStringLiteral("عام"), QStringLiteral("Work")}));
    QVERIFY(settle(store));
    // Written, so that the next start reads the name of the language it last showed.
    QCOMPARE(names(DirectoryStore(disk(), tree.path(QStringLiteral("base")),
                                  [] { return QStringLiteral("عام"); })),
             (QStringList{QStringLiteral("عام"), QStringLiteral("Work")}));

    // Once the user renames it, the category is no longer the default one and keeps its name in
    // every language.
    store.renameCategory(store.categories().at(0).id, QStringLiteral("Mine"));
    language = QStringLiteral("General");
    store.followLanguage();
    QCOMPARE(names(store), (QStringList{QStringLiteral("Mine"), QStringLiteral("Work")}));
}

// A default name written in any language of the interface (a first start in German
// wrote "Allgemein") reads in the language of the start; any other name is read as
// written.
void TestDirectoryStore::writtenDefaultNameReadsInTheLanguageOfTheStart()
{
    TempTree tree;
    // The first three names are all spellings of the default name and the fourth is the user's
    // own. The ids are fixed so the bytes can be compared after reading.
    const QByteArray file = R"([
        {"id": "11111111-1111-1111-1111-111111111111", "name": "基本", "directories": []},
        {"id": "22222222-2222-2222-2222-222222222222", "name": "General", "directories": []},
        {"id": "33333333-3333-3333-3333-333333333333", "name": "Allgemein", "directories": []},
        {"id": "44444444-4444-4444-4444-444444444444", "name": "Work", "directories": []}
    ])";
    tree.file(fileName, file);
    DirectoryStore store(disk(), tree.path(QStringLiteral("base")),
                         [] { return QStringLiteral("General"); });
    // Each default spelling reads as the name for the start's language, while "Work" stays as
    // written.
    QCOMPARE(names(store), (QStringList{QStringLiteral("General"), QStringLiteral("General"),
                                        QStringLiteral("General"), QStringLiteral("Work")}));
    // Reading writes nothing.
    QCOMPARE(tree.read(fileName), file);
}

void TestDirectoryStore::emptyListStaysEmptyUntilAFolderIsRegistered()
{
    TempTree tree;
    tree.file(fileName, "[]");
    tree.folder(QStringLiteral("f"));
    DirectoryStore store(disk(), tree.path(QStringLiteral("base")));
    // An existing empty list is not given a default category at start.
    QVERIFY(store.categories().isEmpty());
    QCOMPARE(tree.read(fileName), QByteArray("[]"));

    // The first folder registered without a category creates "General" to hold it.
    QVERIFY(store.addDirectory(tree.path(QStringLiteral("f"))));
    QCOMPARE(names(store), QStringList{QStringLiteral("General")});
    QVERIFY(settle(store));
    DirectoryStore reopened(disk(), tree.path(QStringLiteral("base")));
    // A second store over the same folder reads back the saved tree unchanged.
    QCOMPARE(reopened.categories(), store.categories());
}

void TestDirectoryStore::olderFlatListIsConvertedAtOnce()
{
    TempTree tree;
    // A flat list from an older writer: one folder with a child and a symbol, and no categories.
    tree.file(fileName,
              R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","path":"/a","symbolName":"globe",
        "children":[{"id":"6F9619FF-8B86-D011-B42D-00CF4FC96400","path":"/a/b"}]}])");
    DirectoryStore store(disk(), tree.path(QStringLiteral("base")));
    // The flat list is wrapped in one "General" category, and reading it is not reported as a
    // fault.
    QCOMPARE(names(store), QStringList{QStringLiteral("General")});
    QCOMPARE(store.firstDirectory()->children.at(0).path, QStringLiteral("/a/b"));
    QCOMPARE(store.firstDirectory()->symbolName, std::optional<QString>(QStringLiteral("globe")));
    QVERIFY(!store.foundUnreadableFile());
    // settle succeeds with no edit, so the conversion itself was handed to the saver. The file now
    // decodes as a category list.
    QVERIFY(settle(store));
    QVERIFY(Sidebar::decodeCategories(tree.read(fileName)));

    // The next reading migrates the symbol, and writes again.
    DirectoryStore reread(disk(), tree.path(QStringLiteral("base")));
    QCOMPARE(reread.firstDirectory()->symbolName,
             std::optional<QString>(QStringLiteral("globe.americas.fill")));
    QVERIFY(settle(reread));
    QVERIFY(tree.read(fileName).contains("globe.americas.fill"));
}

// The first store reads a file whose symbols are already current and must leave its bytes
// untouched. The second reads the old name "star" and must rewrite the file into the same bytes as
// the current form.
void TestDirectoryStore::oldSymbolNamesAreRewrittenAtOnce()
{
    TempTree tree;
    SidebarCategory category = SidebarCategory::make(QStringLiteral("C"));
    RegisteredDirectory directory = RegisteredDirectory::make(QStringLiteral("/a"));
    directory.symbolName = QStringLiteral("star.fill");
    category.directories = {directory};
    const QByteArray current = Sidebar::encodeCategories({category});
    tree.file(fileName, current);
    {
        DirectoryStore untouched(disk(), tree.path(QStringLiteral("base")));
    }
    QCOMPARE(tree.read(fileName), current);

    category.directories[0].symbolName = QStringLiteral("star");
    tree.file(fileName, Sidebar::encodeCategories({category}));
    // The category and folder ids in the rewritten file are the same as in current, so only the
    // migrated symbol differs before the rewrite.
    DirectoryStore migrated(disk(), tree.path(QStringLiteral("base")));
    QVERIFY(settle(migrated));
    QCOMPARE(tree.read(fileName), current);
}

void TestDirectoryStore::unreadableFileIsKeptAsideBeforeTheFirstSave_data()
{
    // Rows: a valid JSON list with a tint value the decoder refuses, text that is not JSON, and
    // "[]" followed by 17 << 20 spaces (17 MiB). The last is well-formed JSON but too long to be
    // read.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("unknown tint") << QByteArray(
        R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","name":"Mine","tint":"teal"}])");
    QTest::newRow("not json") << QByteArray("my folders");
    QTest::newRow("longer than any list of folders")
        << QByteArray("[]") + QByteArray(17 << 20, ' ');
}

void TestDirectoryStore::unreadableFileIsKeptAsideBeforeTheFirstSave()
{
    QFETCH(QByteArray, content);
    TempTree tree;
    tree.file(fileName, content);
    // Readable by others, as an older version or a copy by hand may have left it.
    QVERIFY(QFile::setPermissions(tree.path(fileName), QFileDevice::Permissions(0x6644)));
    tree.folder(QStringLiteral("f"));
    DirectoryStore store(disk(), tree.path(QStringLiteral("base")));
    // An unreadable file falls back to the default category, the same as a missing one.
    QCOMPARE(names(store), QStringList{QStringLiteral("General")});
    QCOMPARE(tree.read(fileName), content); // reading never writes
    QVERIFY(store.foundUnreadableFile());   // so that the window says why the folders are gone

    QVERIFY(store.addDirectory(tree.path(QStringLiteral("f"))));
    QVERIFY(settle(store));
    // The first save moves the old bytes to ".broken" and restricts that copy to mode 0600 before
    // writing a new, valid file.
    QCOMPARE(tree.read(fileName + QStringLiteral(".broken")), content);
    QCOMPARE(TestSupport::modeOf(tree.path(fileName + QStringLiteral(".broken"))), 0600);
    QVERIFY(Sidebar::decodeCategories(tree.read(fileName)));
    // Only the first save moves it; later saves leave the kept copy alone.
    store.addCategory(QStringLiteral("Next"));
    QVERIFY(!tree.exists(fileName + QStringLiteral(".broken-2")));
    QCOMPARE(tree.read(fileName + QStringLiteral(".broken")), content);
}

// Another program writes the file too: a FIFO in its place is never waited on, and is
// kept aside before the first save like any file that cannot be read.
void TestDirectoryStore::aFifoInPlaceOfTheFileIsNotWaitedOn()
{
    TempTree tree;
    tree.folder(QStringLiteral("base"));
    tree.folder(QStringLiteral("f"));
    // A FIFO with no writer. Opening it for reading would block until some writer appears, so the
    // store must not open it that way.
    QCOMPARE(::mkfifo(QFile::encodeName(tree.path(fileName)).constData(), 0600), 0);
    DirectoryStore store(disk(), tree.path(QStringLiteral("base")));
    QCOMPARE(names(store), QStringList{QStringLiteral("General")});
    QVERIFY(store.addDirectory(tree.path(QStringLiteral("f"))));
    QVERIFY(settle(store));
    // The FIFO itself is moved aside as ".broken", and a real file is written in its place.
    QVERIFY(QFileInfo(tree.path(fileName + QStringLiteral(".broken"))).exists());
    QVERIFY(Sidebar::decodeCategories(tree.read(fileName)));
}

void TestDirectoryStore::whatCannotBeReadIsKeptAsideWithoutAWait_data()
{
    QTest::addColumn<QString>("kind");
    // "zero" points the file at a device that never ends. "failing" keeps a real file but makes
    // the fake file system fail its read with EIO.
    QTest::newRow("a link to an endless device") << QStringLiteral("zero");
    QTest::newRow("a file whose read fails") << QStringLiteral("failing");
}

void TestDirectoryStore::whatCannotBeReadIsKeptAsideWithoutAWait()
{
    QFETCH(QString, kind);
    TempTree tree;
    tree.folder(QStringLiteral("base"));
    tree.folder(QStringLiteral("f"));
    const QByteArray content = R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","name":"Mine"}])";
    // The fake reaches the real files except for calls it is told to fail, so the "zero" row still
    // reads through to the symlink.
    Platform::FakeFileSystem fake;
    if (kind == u"zero") {
        tree.symlink(fileName, QStringLiteral("/dev/zero"));
    } else {
        tree.file(fileName, content);
        fake.failCall(Platform::FileSystemCall::ReadFile, tree.path(fileName), EIO);
    }
    std::optional<DirectoryStore> store;
    {
        // Scoped to the constructor only, so only the read at start is timed.
        const TestSupport::Watchdog watchdog("reading the registered folders");
        store.emplace(fake, tree.path(QStringLiteral("base")));
    }
    QCOMPARE(names(*store), QStringList{QStringLiteral("General")});
    QVERIFY(store->foundUnreadableFile());
    QVERIFY(store->addDirectory(tree.path(QStringLiteral("f"))));
    QVERIFY(settle(*store));
    const QFileInfo aside(tree.path(fileName + QStringLiteral(".broken")));
    // The link itself is moved aside and still points at the device; nothing read from the device
    // is copied.
    if (kind == u"zero")
        QCOMPARE(aside.symLinkTarget(), QStringLiteral("/dev/zero"));
    else
        QCOMPARE(tree.read(fileName + QStringLiteral(".broken")), content);
    QVERIFY(Sidebar::decodeCategories(tree.read(fileName)));
}

void TestDirectoryStore::fileIsPrivateFromTheStart_data()
{
    // Rows: the base folder is made by the store, or it already exists with a file, both with
    // permissions looser than owner-only.
    QTest::addColumn<bool>("folderExisted");
    QTest::newRow("new folder") << false;
    QTest::newRow("existing open folder and file") << true;
}

// The file lists the user's folders: nobody else may read it, not even for a moment.
void TestDirectoryStore::fileIsPrivateFromTheStart()
{
    QFETCH(bool, folderExisted);
    TempTree tree;
    tree.folder(QStringLiteral("f"));
    const QString base = tree.path(QStringLiteral("base"));
    const QString file = tree.path(fileName);
    if (folderExisted) {
        tree.file(fileName, "[]");
        QFile::setPermissions(base, QFileDevice::Permissions(0x7755));
        QFile::setPermissions(file, QFileDevice::Permissions(0x6644));
    }
    // The most permissive umask: nothing may depend on it.
    const mode_t oldMask = ::umask(0);
    DirectoryStore store(disk(), base);
    QVERIFY(store.addDirectory(tree.path(QStringLiteral("f"))));
    QVERIFY(settle(store));
    ::umask(oldMask);
    // The Icons folder is owner-only too.
    QCOMPARE(TestSupport::modeOf(store.iconsDir()), 0700);

    struct stat folderStat
    {
    };
    struct stat fileStat
    {
    };
    QCOMPARE(::stat(QFile::encodeName(base).constData(), &folderStat), 0);
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &fileStat), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits, so the comparison rejects any extra bit.
    QCOMPARE(folderStat.st_mode & 07777, mode_t(0700));
    QCOMPARE(fileStat.st_mode & 07777, mode_t(0600));
    // Tightening the permissions changes nothing in the content: a reopened store reads the same
    // tree.
    QCOMPARE(DirectoryStore(disk(), base).categories(), store.categories());
}

// The file's disk did not answer before the store was made: the store shows the default
// category and writes nothing, whatever is edited meanwhile; once the file comes its
// tree replaces the default one and edits are written again.
void TestDirectoryStore::aFileNotReadYetIsNeverWrittenOver()
{
    TempTree tree;
    const QString base = tree.path(QStringLiteral("base"));
    const QString folder = tree.folder(QStringLiteral("f"));
    {
        // Writes a file holding "General" and "Mine" for the later store to find.
        DirectoryStore before(disk(), base);
        QVERIFY(before.addCategory(QStringLiteral("Mine")));
        QVERIFY(settle(before));
    }
    const QByteArray onDisk = tree.read(fileName);
    // An empty Stored makes a store that has not read its file yet. It shows the default tree and
    // must not save over the file.
    DirectoryStore store(disk(), base, DirectoryStore::Stored{});
    QVERIFY(!store.isRead());
    QCOMPARE(names(store), QStringList{QStringLiteral("General")});
    QVERIFY(store.addDirectory(folder));
    QVERIFY(settle(store));
    // The folder registered while the file was unread is held only in memory; the bytes on disk
    // are unchanged.
    QCOMPARE(tree.read(fileName), onDisk);

    Announcements announced(store);
    // readStored reads the file, and takeStored replaces the default tree with it and announces
    // once.
    store.takeStored(DirectoryStore::readStored(disk(), base));
    QVERIFY(store.isRead());
    QCOMPARE(announced.trees, QList<QList<SidebarCategory>>{store.categories()});
    QCOMPARE(names(store), (QStringList{QStringLiteral("General"), QStringLiteral("Mine")}));
    // Registering the same folder succeeds again, because the edit made before the file arrived
    // was replaced by the file's tree.
    QVERIFY(store.addDirectory(folder));
    QVERIFY(settle(store));
    QCOMPARE(DirectoryStore(disk(), base).categories(), store.categories());
}

// Ids repeated by a hand-edited file: the first keeps its id, the later ones get fresh
// ids for this run, and the file is left as it is until the next edit saves.
void TestDirectoryStore::repeatedIdsAreRenewedInMemoryOnly()
{
    // The category id C1 appears twice, folder id 01 three times (once as a child of its own
    // holder), and 02 twice.
    const QByteArray file = R"([
        {"id":"6F9619FF-8B86-D011-B42D-00CF4FC964C1","name":"A","directories":[
            {"id":"6F9619FF-8B86-D011-B42D-00CF4FC96401","path":"/a","children":[
                {"id":"6F9619FF-8B86-D011-B42D-00CF4FC96401","path":"/a/self"},
                {"id":"6F9619FF-8B86-D011-B42D-00CF4FC96402","path":"/a/b"}]},
            {"id":"6F9619FF-8B86-D011-B42D-00CF4FC96402","path":"/b"}]},
        {"id":"6F9619FF-8B86-D011-B42D-00CF4FC964C1","name":"B","directories":[
            {"id":"6F9619FF-8B86-D011-B42D-00CF4FC96401","path":"/c"}]}])";
    TempTree tree;
    tree.folder(QStringLiteral("f"));
    tree.file(fileName, file);
    DirectoryStore store(disk(), tree.path(QStringLiteral("base")));

    const auto &categories = store.categories();
    QCOMPARE(categories.size(), 2);
    QCOMPARE(Core::uuidText(categories[0].id),
             QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964C1"));
    // Only the first category keeps C1; the second gets a fresh id.
    QVERIFY(categories[1].id != categories[0].id);
    const RegisteredDirectory a = categories[0].directories[0];
    QCOMPARE(Core::uuidText(a.id), QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC96401"));
    QCOMPARE(store.directory(a.id)->path, QStringLiteral("/a"));
    // Five folders and five distinct ids: every repeated folder id was renewed.
    QCOMPARE(allIds(categories).size(), 5);
    // The child that repeated its parent's id now has a new one, so a's subtree no longer holds
    // a's own id.
    QVERIFY(!a.contains(a.id));
    // The renewal is in memory only, and the file keeps the hand-edited bytes.
    QCOMPARE(tree.read(fileName), file);

    QVERIFY(store.addDirectory(tree.path(QStringLiteral("f"))));
    QVERIFY(settle(store));
    // After the edit saves, the renewed ids are in the file, so a reopened store reads the same
    // ids.
    QCOMPARE(DirectoryStore(disk(), tree.path(QStringLiteral("base"))).categories(), categories);
}

void TestDirectoryStore::registeringRefusesNonFoldersAndDuplicates()
{
    Fixture f;
    QVERIFY(!f.store->addDirectory(f.path("file.txt")));
    QVERIFY(!f.store->addDirectory(f.path("missing")));
    // A folder already in this category is refused even when spelled with a trailing slash or
    // through "..". The same "two/" is accepted below into another category and stored without the
    // slash.
    QVERIFY(!f.store->addDirectory(f.path("two") + QStringLiteral("/")));
    QVERIFY(!f.store->addDirectory(f.path("one/x/..")));
    // Surrounding spaces and the line break are trimmed from the category name.
    const auto other = f.store->addCategory(QStringLiteral("  B \n"));
    QCOMPARE(other->name, QStringLiteral("B"));
    QVERIFY(f.store->addDirectory(f.path("two") + QStringLiteral("/"), other->id));
    QCOMPARE(f.store->categories().at(1).directories.at(0).path, f.path("two"));
    // nullopt picks the first category, and index 0 inserts in front of "one".
    QVERIFY(f.store->addDirectory(f.path("other"), std::nullopt, 0));
    QCOMPARE(paths(f.top()), (QStringList{QStringLiteral("other"), QStringLiteral("one"),
                                          QStringLiteral("two"), QStringLiteral("three")}));
    // A name that is blank after trimming gives no category.
    QVERIFY(!f.store->addCategory(QStringLiteral("   ")));
}

// Asked by its text, the folder would be looked for under the name holding U+FFFD.
void TestDirectoryStore::aFolderNamedWithBytesThatAreNotUtf8IsRegistered()
{
    Fixture f;
    // The byte 0xE9 on its own is not valid UTF-8. mkdir with the raw bytes makes the folder, and
    // decode gives the QString form that the store must map back to those same bytes.
    const QByteArray bytes = Platform::PathCodec::encode(f.tree.root()) + "/caf\xe9";
    QCOMPARE(::mkdir(bytes.constData(), 0700), 0);
    const QString folder = Platform::PathCodec::decode(bytes);
    QVERIFY(f.store->addDirectory(folder));
    QCOMPARE(f.top().last().path, folder);
}

void TestDirectoryStore::categoriesMoveByGap_data()
{
    // "to" is a gap in the list as it stands before the move. Gap 2 in A B C lies between B and C,
    // so moving A gives B A C. Gap 0 puts C first, and 99 is clamped to the end.
    QTest::addColumn<QString>("moving");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first to 2") << QStringLiteral("A") << 2 << QStringLiteral("B A C").split(u' ');
    QTest::newRow("last to 0") << QStringLiteral("C") << 0 << QStringLiteral("C A B").split(u' ');
    QTest::newRow("past the end") << QStringLiteral("A") << 99
                                  << QStringLiteral("B C A").split(u' ');
}

void TestDirectoryStore::categoriesMoveByGap()
{
    QFETCH(QString, moving);
    QFETCH(int, to);
    QFETCH(QStringList, expected);
    TempTree tree;
    tree.file(fileName, "[]");
    DirectoryStore store(disk(), tree.path(QStringLiteral("base")));
    QHash<QString, QUuid> ids;
    for (const char *name : {"A", "B", "C"})
        ids[QString::fromLatin1(name)] = store.addCategory(QString::fromLatin1(name))->id;
    store.moveCategory(ids[moving], to);
    QCOMPARE(names(store), expected);
    // A blank new name is ignored, so the order and names stay as expected.
    store.renameCategory(ids[moving], QStringLiteral("\n"));
    QCOMPARE(names(store), expected);
}

void TestDirectoryStore::childrenMoveByGap()
{
    Fixture f;
    f.store->updateDirectory(f.id("one"),
                             [&](RegisteredDirectory &d) { d.addChild(f.path("other")); });
    // The children are x, y, other. Gap 1 is the gap right after x, so moving x there changes
    // nothing. Gap 3 below is the end, giving y, other, x.
    f.store->moveDirectory(f.id("one/x"), f.id("one"), 1);
    QCOMPARE(paths(f.store->directory(f.id("one"))->children),
             (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("other")}));
    f.store->moveDirectory(f.id("one/x"), f.id("one"), 3);
    QCOMPARE(paths(f.store->directory(f.id("one"))->children),
             (QStringList{QStringLiteral("y"), QStringLiteral("other"), QStringLiteral("x")}));
    // x keeps its own child when it moves.
    QCOMPARE(f.store->directory(f.id("one/x"))->children.size(), 1);
}

void TestDirectoryStore::foldersNeverMoveIntoThemselves()
{
    Fixture f;
    const QByteArray before = f.tree.read(fileName);
    QSignalSpy changes(f.store.get(), &DirectoryStore::categoriesChanged);
    // Into its own descendant, into itself, into a gap inside its child, and into the folder it
    // already sits in: all four are refused with no save and no signal.
    f.store->moveDirectory(f.id("one"), f.id("one/x/deep"));
    f.store->moveDirectory(f.id("one"), f.id("one"));
    f.store->moveDirectory(f.id("one"), f.id("one/x"), 0);
    f.store->moveDirectory(f.id("one/x"), f.id("one")); // already a direct child
    QCOMPARE(f.tree.read(fileName), before);
    QCOMPARE(changes.count(), 0);

    // Any other folder may go three levels down, leaving the top list without it.
    f.store->moveDirectory(f.id("two"), f.id("one/x/deep"));
    QCOMPARE(f.store->parentId(f.id("two")), std::optional<QUuid>(f.id("one/x/deep")));
    QCOMPARE(paths(f.top()), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
}

void TestDirectoryStore::moveToCategory()
{
    Fixture f;
    const QUuid category = f.store->categories().at(0).id;
    const QByteArray before = f.tree.read(fileName);
    // Moving a top-level folder to the category it is already in, with no index, does nothing, so
    // the file keeps its bytes.
    f.store->moveDirectoryToCategory(f.id("one"), category);
    QCOMPARE(f.tree.read(fileName), before);

    // A nested folder taken to the category goes to the end of the top level.
    f.store->moveDirectoryToCategory(f.id("one/x"), category);
    QCOMPARE(paths(f.top()), (QStringList{QStringLiteral("one"), QStringLiteral("two"),
                                          QStringLiteral("three"), QStringLiteral("x")}));
    // Gap 3 in one, two, three, x lies between three and x.
    f.store->moveDirectoryToCategory(f.id("one"), category, 3);
    QCOMPARE(paths(f.top()), (QStringList{QStringLiteral("two"), QStringLiteral("three"),
                                          QStringLiteral("one"), QStringLiteral("x")}));
}

enum class EditById
{
    Delete,
    MoveInto,
    MoveToIndex
};

void TestDirectoryStore::idsMayPointIntoTheStoredTree_data()
{
    QTest::addColumn<EditById>("edit");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("childrenOfThree");
    const QStringList rest{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("other")};
    QTest::newRow("delete") << EditById::Delete << rest << QStringList{};
    QTest::newRow("move into") << EditById::MoveInto << rest << QStringList{QStringLiteral("two")};
    QTest::newRow("move to an index")
        << EditById::MoveToIndex << rest << QStringList{QStringLiteral("two")};
}

// A caller may hand in the ids of the stored records themselves; taking a folder out
// shifts the records behind it, so the ids must be read before the tree changes.
void TestDirectoryStore::idsMayPointIntoTheStoredTree()
{
    QFETCH(EditById, edit);
    QFETCH(QStringList, top);
    QFETCH(QStringList, childrenOfThree);
    Fixture f;
    f.store->addDirectory(f.path("other"));
    // A reference into the store's own list, so two and three below alias stored records rather
    // than copies.
    const auto &stored = f.store->categories().at(0).directories;
    const QUuid &two = stored.at(1).id;
    const QUuid &three = stored.at(2).id;
    // A copy taken before the edit, because after "two" is removed the reference three may refer
    // to a different record.
    const QUuid threeId = three;
    switch (edit) {
    case EditById::Delete:
        f.store->deleteDirectory(two);
        break;
    case EditById::MoveInto:
        f.store->moveDirectory(two, three);
        break;
    case EditById::MoveToIndex:
        f.store->moveDirectory(two, three, 0);
        break;
    }
    QCOMPARE(paths(f.top()), top);
    QCOMPARE(paths(f.store->directory(threeId)->children), childrenOfThree);
}

void TestDirectoryStore::pathLookupStopsAtDirectChildren()
{
    Fixture f;
    // A trailing slash is ignored. Path lookup sees top-level folders and their direct children,
    // so the grandchild "deep" is found only by id.
    QCOMPARE(f.store->directoryForPath(f.path("one/x") + QStringLiteral("/"))->id, f.id("one/x"));
    QVERIFY(!f.store->directoryForPath(f.path("one/x/deep")));
    QCOMPARE(f.store->directory(f.id("one/x/deep"))->path, f.path("one/x/deep"));
    // Only a direct child maps to its top-level folder; a grandchild maps to nothing.
    QCOMPARE(f.store->topLevelDirectory(f.id("one/y"))->id, f.id("one"));
    QVERIFY(!f.store->topLevelDirectory(f.id("one/x/deep")));
    // The null id matches no folder.
    QVERIFY(!f.store->directory(QUuid()));
    QCOMPARE(f.store->firstDirectory()->id, f.id("one"));
}

// A folder moved on disk takes its registered folders along at every depth, in one
// announced and saved edit; a move that concerns none changes nothing.
void TestDirectoryStore::registeredFoldersFollowMovedFolders()
{
    Fixture f;
    const QUuid one = f.id("one");
    const QUuid deep = f.id("one/x/deep");
    const QUuid two = f.id("two");
    const QString moved = f.path("moved");
    // The folder is renamed on disk first, then the store is told about the move.
    QVERIFY(QDir().rename(f.path("one"), moved));
    Announcements seen(*f.store);

    // Each pair is an old path and a new one. Every registered path under the old one is
    // rewritten: one/x/deep becomes moved/x/deep. This is one edit with one announcement.
    f.store->followMoves({{f.path("one"), moved}});
    QCOMPARE(seen.trees.size(), 1);
    QCOMPARE(f.store->directory(one)->path, moved);
    QCOMPARE(f.store->directory(deep)->path, moved + QStringLiteral("/x/deep"));
    QCOMPARE(f.store->directory(two)->path, f.path("two"));
    QVERIFY(settle(*f.store));
    QCOMPARE(DirectoryStore(disk(), f.tree.path(QStringLiteral("base"))).categories(),
             f.store->categories());

    // No registered folder is under "other", so nothing is announced.
    f.store->followMoves({{f.path("other"), f.path("else")}});
    QCOMPARE(seen.trees.size(), 1);
}

void TestDirectoryStore::deletingRemovesIconsAtEveryDepthButNothingOutside()
{
    Fixture f;
    // A file beside the Icons folder, to show deletions never reach outside it.
    const QString outside = f.tree.file(QStringLiteral("base/keep.txt"), "mine");
    const QString icons = f.store->iconsDir();
    auto icon = [&](const QString &name) {
        QFile file(QDir(icons).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    icon(QStringLiteral("cat.png"));
    icon(QStringLiteral("deep.png"));
    icon(QStringLiteral("other.png"));
    f.store->updateDirectory(f.id("one/x/deep"), [](RegisteredDirectory &d) {
        d.customIconFile = QStringLiteral("deep.png");
    });
    f.store->updateDirectory(f.id("two"), [](RegisteredDirectory &d) {
        // A name that climbs out of the Icons folder. iconFilePath gives no path for it, so
        // deleting its owner leaves keep.txt alone.
        d.customIconFile = QStringLiteral("../keep.txt");
    });
    f.store->updateDirectory(f.id("three"), [](RegisteredDirectory &d) {
        d.customIconFile = QStringLiteral("other.png");
    });
    QCOMPARE(f.store->iconFilePath(QStringLiteral("../keep.txt")), QString());

    // The icon of the deleted folder goes once the save has landed.
    f.store->deleteDirectory(f.id("three"));
    QVERIFY(settle(*f.store));
    QVERIFY(!QFileInfo::exists(QDir(icons).filePath(QStringLiteral("other.png"))));
    QVERIFY(!f.store->directory(f.id("three")));

    // Deleting the category removes the icon three levels down. No default category is created in
    // its place.
    f.store->deleteCategory(f.store->categories().at(0).id);
    QVERIFY(settle(*f.store));
    QVERIFY(!QFileInfo::exists(QDir(icons).filePath(QStringLiteral("deep.png"))));
    QVERIFY(QFileInfo::exists(outside));
    QVERIFY(f.store->categories().isEmpty());
}

void TestDirectoryStore::displayNamesAreTrimmed()
{
    Fixture f;
    f.store->setDisplayName(f.id("two"), QStringLiteral("  Work \t"));
    QCOMPARE(f.store->directory(f.id("two"))->displayName,
             std::optional<QString>(QStringLiteral("Work")));
    QCOMPARE(f.store->directory(f.id("two"))->name(), QStringLiteral("Work"));
    // An empty name clears the display name, and name() falls back to the folder's own name.
    f.store->setDisplayName(f.id("two"), QString());
    QCOMPARE(f.store->directory(f.id("two"))->displayName, std::nullopt);
    QCOMPARE(f.store->directory(f.id("two"))->name(), QStringLiteral("two"));
}

void TestDirectoryStore::everyEditIsAnnounced()
{
    Fixture f;
    Announcements seen(*f.store);
    f.store->setDisplayName(f.id("two"), QStringLiteral("x"));
    f.store->setTint(f.id("two"), Core::SidebarTint::Red);
    f.store->renameCategory(f.store->categories().at(0).id, QStringLiteral("B"));
    f.store->moveCategory(f.store->addCategory(QStringLiteral("C"))->id, 0);
    // One announcement for each of the five edits: display name, tint, rename, add and move.
    QCOMPARE(seen.trees.size(), 5);
    QCOMPARE(seen.trees.last(), f.store->categories());
    QVERIFY(settle(*f.store));
    DirectoryStore reopened(disk(), f.tree.path(QStringLiteral("base")));
    QCOMPARE(reopened.categories(), f.store->categories());
}

void TestDirectoryStore::movesAnnounceOnceWithTheWholeTree_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("parent"); // where "two" ends up, empty for top level
    QTest::newRow("into a folder") << QStringLiteral("into") << QStringLiteral("one/x");
    QTest::newRow("between children") << QStringLiteral("at") << QStringLiteral("one");
    QTest::newRow("nested folder to its category") << QStringLiteral("category") << QString();
}

// Nesting a folder takes it out of the tree and puts it back. Observers (the tabs that
// show the folder) must never see it missing in between, or they lose their root.
void TestDirectoryStore::movesAnnounceOnceWithTheWholeTree()
{
    QFETCH(QString, move);
    QFETCH(QString, parent);
    Fixture f;
    const QUuid category = f.store->categories().at(0).id;
    // For the "category" row "two" is nested first, so the timed move brings it back to the top
    // level.
    if (move == QLatin1String("category"))
        f.store->moveDirectory(f.id("two"), f.id("one"));
    const QSet<QUuid> before = allIds(f.store->categories());
    Announcements seen(*f.store);

    if (move == QLatin1String("into"))
        f.store->moveDirectory(f.id("two"), f.id("one/x"));
    else if (move == QLatin1String("at"))
        f.store->moveDirectory(f.id("two"), f.id("one"), 1);
    else
        f.store->moveDirectoryToCategory(f.id("two"), category, 0);

    // Every announced tree holds the same ids as before, so no observer ever saw "two" missing.
    for (const auto &tree : seen.trees)
        QCOMPARE(allIds(tree), before);
    QCOMPARE(seen.trees.size(), 1);
    QCOMPARE(seen.trees.first(), f.store->categories());
    const auto parentId = f.store->parentId(f.id("two"));
    // The parent is read after the move: a folder id for the nesting rows, none when "two" is back
    // at the top level.
    QCOMPARE(parentId, parent.isEmpty() ? std::nullopt : std::optional(f.id(qPrintable(parent))));
    QVERIFY(settle(*f.store));
    DirectoryStore reopened(disk(), f.tree.path(QStringLiteral("base")));
    QCOMPARE(reopened.categories(), seen.trees.first());
}

void TestDirectoryStore::removingAnnouncesOnceAndSavesTheTree()
{
    Fixture f;
    const QUuid one = f.id("one");
    Announcements seen(*f.store);
    // The whole subtree of "one" goes with it, leaving only two and three.
    f.store->deleteDirectory(one);
    // The file comes to hold the tree that observers are told of.
    QVERIFY(settle(*f.store));
    QCOMPARE(seen.trees.size(), 1);
    // The saved file decodes to exactly the tree that was announced.
    QCOMPARE(Sidebar::decodeCategories(f.tree.read(fileName)), std::optional(seen.trees.first()));
    QCOMPARE(allIds(seen.trees.first()), (QSet<QUuid>{f.id("two"), f.id("three")}));
}

// The rows' icons are read through the application's file system, not one the store
// makes: a picture the file system refuses to open shows no icon.
void TestDirectoryStore::iconsAreReadThroughTheHandedFileSystem()
{
    TempTree tree;
    Platform::FakeFileSystem fileSystem;
    // The store's icon reader goes through the fake, which reads the real file until a failure is
    // set.
    const DirectoryStore store(fileSystem, tree.path(QStringLiteral("base")));
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString icon = tree.path(QStringLiteral("base/Icons/one.png"));
    QVERIFY(picture.save(icon));
    QVERIFY(store.icons().readIcon(icon, 16));
    // An open refused with EACCES gives no image, even though the picture on disk is valid.
    fileSystem.failCall(Platform::FileSystemCall::OpenFile, icon, EACCES);
    QVERIFY(!store.icons().readIcon(icon, 16));
}

// The icon folder is shared with another program, and the user may choose any file: a
// FIFO is refused without a wait, and a small picture whose text would take the toolkit's
// reader gigabytes is refused before it is read.
void TestDirectoryStore::iconPicturesAreReadWithinABudget()
{
    Fixture f;
    const QUuid two = f.id("two");
    QImage picture(128, 64, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const QString good = f.tree.path(QStringLiteral("good.png"));
    QVERIFY(picture.save(good));
    const QString planted =
        f.tree.file(QStringLiteral("planted.png"),
                    TestSupport::withPngChunks(f.tree.read(QStringLiteral("good.png")),
                                               TestSupport::compressedTextBomb(20, 7'900'000)));
    const QString fifo = f.tree.path(QStringLiteral("pipe.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // A 128×64 picture read at 32 comes back as 32×16, with the longer side scaled down.
    QCOMPARE(f.store->icons().readIcon(good, 32).value_or(QImage()).size(), QSize(32, 16));
    QVERIFY(!f.store->icons().readIcon(planted, 32));
    QVERIFY(!f.store->icons().readIcon(fifo, 32));
    const auto setIcon = [&](const QString &path) {
        return iconSet(*f.store,
                       [&](auto done) { return f.store->setCustomIcon(path, two, done); });
    };
    QVERIFY(!setIcon(planted));
    QVERIFY(!setIcon(fifo));
    // Refused pictures leave no file behind in the Icons folder.
    QVERIFY(QDir(f.store->iconsDir()).entryList(QDir::Files).isEmpty());
    QVERIFY(setIcon(good));
}

void TestDirectoryStore::appearanceKeepsOneIconFile()
{
    Fixture f;
    QImage big(512, 256, QImage::Format_ARGB32);
    big.fill(Qt::blue);
    const QString image = f.tree.path(QStringLiteral("big.png"));
    QVERIFY(big.save(image));
    const QString text = f.tree.file(QStringLiteral("notes.txt"), "not an image");
    const QDir icons(f.store->iconsDir());
    const QUuid two = f.id("two");

    const auto setIcon = [&](const QString &from) {
        return iconSet(*f.store,
                       [&](auto done) { return f.store->setCustomIcon(from, two, done); });
    };
    // The tint and symbol are set first, so the checks below show what the icon replaces and what
    // it keeps.
    f.store->setTint(two, Core::SidebarTint::Green);
    f.store->setSymbol(two, QStringLiteral("star.fill"));
    QVERIFY(setIcon(image));
    // A second image replaces the first, leaving a single file named after the folder's id.
    QVERIFY(setIcon(image));
    const auto folder = *f.store->directory(two);
    QCOMPARE(icons.entryList(QDir::Files), QStringList{*folder.customIconFile});
    QVERIFY(folder.customIconFile->startsWith(Core::uuidText(two) + QLatin1Char('-')));
    // The 512×256 source is stored at 64×32.
    QCOMPARE(QImage(icons.filePath(*folder.customIconFile)).size(), QSize(64, 32));
    QVERIFY(!folder.symbolName);
    QCOMPARE(folder.tint, std::optional(Core::SidebarTint::Green));

    QVERIFY(!setIcon(text));
    QCOMPARE(f.store->directory(two)->customIconFile, folder.customIconFile);
    // For an unknown folder the setter refuses at once and returns false.
    QVERIFY(!f.store->setCustomIcon(image, QUuid::createUuid()));

    // A symbol replaces the icon, and the icon file goes once the save lands. The tint is kept.
    f.store->setSymbol(two, QStringLiteral("bolt.fill"));
    QVERIFY(settle(*f.store));
    QVERIFY(icons.entryList(QDir::Files).isEmpty());
    QCOMPARE(f.store->directory(two)->tint, std::optional(Core::SidebarTint::Green));

    const QUuid category = f.store->categories().at(0).id;
    // A category's icon lands in the same Icons folder as the folders' icons.
    QVERIFY(iconSet(*f.store, [&](auto done) {
        return f.store->setCategoryCustomIcon(category, image, done);
    }));
    QCOMPARE(icons.entryList(QDir::Files).size(), 1);
    // Both resets clear every appearance field and delete the category's icon file.
    f.store->resetCategoryAppearance(category);
    f.store->resetAppearance(two);
    QVERIFY(settle(*f.store));
    QVERIFY(icons.entryList(QDir::Files).isEmpty());
    QCOMPARE(f.store->directory(two)->tint, std::nullopt);
    QCOMPARE(f.store->directory(two)->symbolName, std::nullopt);
}

namespace {

// The appearance of one owner as the operations leave it: which of tint, symbol and
// custom icon are set, and how many icon files lie in the Icons folder.
struct Look
{
    bool tint = false;
    bool symbol = false;
    bool icon = false;
    int files = 0;
};

// Sets up a folder ("two") or the category with a tint, a symbol or an icon, runs one
// operation on it and reads back what it looks like.
class AppearanceRun
{
public:
    // One 40×20 picture is saved under the tree for every "icon" step.
    AppearanceRun(Fixture &f, bool category) : m_f(f), m_category(category)
    {
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        m_image = f.tree.path(QStringLiteral("picture.png"));
        picture.save(m_image);
    }
    void run(const QString &op)
    {
        // Works either on the first category or on the folder "two", chosen at construction.
        const QUuid id = m_category ? m_f.store->categories().at(0).id : m_f.id("two");
        auto &s = *m_f.store;
        if (op == QLatin1String("tint"))
            m_category ? s.setCategoryTint(id, Core::SidebarTint::Blue)
                       : s.setTint(id, Core::SidebarTint::Blue);
        else if (op == QLatin1String("no tint"))
            m_category ? s.setCategoryTint(id, std::nullopt) : s.setTint(id, std::nullopt);
        else if (op == QLatin1String("symbol"))
            m_category ? s.setCategorySymbol(id, QStringLiteral("star.fill"))
                       : s.setSymbol(id, QStringLiteral("star.fill"));
        else if (op == QLatin1String("icon"))
            (void)iconSet(s, [&](auto done) {
                return m_category ? s.setCategoryCustomIcon(id, m_image, done)
                                  : s.setCustomIcon(m_image, id, done);
            });
        else if (op == QLatin1String("reset"))
            m_category ? s.resetCategoryAppearance(id) : s.resetAppearance(id);
        // The steps that follow a write (replaced icons going) are done, or failed.
        (void)settle(s);
    }
    Look look() const
    {
        Look l;
        std::optional<Core::SidebarTint> tint;
        std::optional<QString> symbol, icon;
        if (m_category) {
            const auto &c = m_f.store->categories().at(0);
            tint = c.tint, symbol = c.symbolName, icon = c.customIconFile;
        } else {
            const auto d = *m_f.store->directory(m_f.id("two"));
            tint = d.tint, symbol = d.symbolName, icon = d.customIconFile;
        }
        l.tint = tint.has_value();
        l.symbol = symbol.has_value();
        l.icon = icon.has_value();
        // Counts every file in the Icons folder, not just the owner's. The fixture starts with
        // none, so this measures what the operations left.
        l.files = int(QDir(m_f.store->iconsDir()).entryList(QDir::Files).size());
        return l;
    }

private:
    Fixture &m_f;
    bool m_category;
    QString m_image;
};

} // namespace

void TestDirectoryStore::appearanceOperations_data()
{
    QTest::addColumn<bool>("category");
    QTest::addColumn<QString>("ops"); // comma-separated, in order
    QTest::addColumn<bool>("tint");
    QTest::addColumn<bool>("symbol");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("files");
    for (const bool category : {false, true}) {
        const char *owner = category ? "category: " : "folder: ";
        // Names each row by owner and pushes the category column. The caller then adds ops, tint,
        // symbol, icon and files in column order.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1(owner) + QLatin1String(name)))
                   << category;
        };
        // After the symbol replaces the icon, settle lets the old file go, so the count is 0.
        row("a symbol replaces the image and its file, the tint stays")
            << QStringLiteral("tint,icon,symbol") << true << true << false << 0;
        row("an image replaces the symbol, the tint stays")
            << QStringLiteral("tint,symbol,icon") << true << false << true << 1;
        row("a second image leaves one file")
            << QStringLiteral("icon,icon") << false << false << true << 1;
        row("a colour leaves the image and its file")
            << QStringLiteral("icon,tint") << true << false << true << 1;
        row("no colour clears only the tint")
            << QStringLiteral("tint,symbol,no tint") << false << true << false << 0;
        // The reset clears the tint too, and the file goes once the save lands.
        row("reset clears all three and deletes the file")
            << QStringLiteral("tint,icon,reset") << false << false << false << 0;
    }
}

void TestDirectoryStore::appearanceOperations()
{
    QFETCH(bool, category);
    QFETCH(QString, ops);
    Fixture f;
    AppearanceRun run(f, category);
    for (const QString &op : ops.split(QLatin1Char(',')))
        run.run(op);
    const Look look = run.look();
    // QTEST compares each value with the current row's column of that name.
    QTEST(look.tint, "tint");
    QTEST(look.symbol, "symbol");
    QTEST(look.icon, "icon");
    QTEST(look.files, "files");
}

void TestDirectoryStore::replacedIconsGoOnlyAfterTheSave_data()
{
    QTest::addColumn<QString>("op");
    QTest::newRow("a new image") << QStringLiteral("icon");
    QTest::newRow("a symbol") << QStringLiteral("symbol");
    QTest::newRow("reset") << QStringLiteral("reset");
}

// The file on disk still names the old icon while a save fails; deleting it then would
// leave the stored folder pointing at nothing.
void TestDirectoryStore::replacedIconsGoOnlyAfterTheSave()
{
    QFETCH(QString, op);
    // Both owners are tried in every row, each with a fresh fixture.
    for (const bool category : {false, true}) {
        Fixture f;
        AppearanceRun run(f, category);
        // The icon is set while saves still work, so one file exists.
        run.run(QStringLiteral("icon"));
        const QStringList before = QDir(f.store->iconsDir()).entryList(QDir::Files);
        QCOMPARE(before.size(), 1);
        // A folder where the file should be makes every save fail.
        QVERIFY(QFile::remove(f.tree.path(fileName)));
        f.tree.folder(fileName);
        run.run(op);
        const QStringList after = QDir(f.store->iconsDir()).entryList(QDir::Files);
        // The operation's save failed, so the old icon file must still be there.
        QVERIFY2(after.contains(before.first()), qPrintable(op));
    }
}

// Written off the main thread, the tree that no longer names the old icon may land after
// the store went: the icon still goes then.
void TestDirectoryStore::anIconReplacedAsTheStoreGoesGoesToo()
{
    Fixture f;
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString image = f.tree.path(QStringLiteral("picture.png"));
    QVERIFY(picture.save(image));
    const QUuid two = f.id("two");
    QVERIFY(iconSet(*f.store, [&](auto done) { return f.store->setCustomIcon(image, two, done); }));
    const QDir icons(f.store->iconsDir());
    QCOMPARE(icons.entryList(QDir::Files).size(), 1);
    // Hands over a write whose tree no longer names the icon.
    f.store->setSymbol(two, QStringLiteral("star.fill"));
    const QString file = f.store->filePath();
    // The store goes at once, possibly before the write lands.
    f.store.reset();
    // waitForWrites is asked by file path, so it can still wait after the store is gone.
    QVERIFY(Core::BackgroundSaver::waitForWrites(file));
    QVERIFY(icons.entryList(QDir::Files).isEmpty());
}

void TestDirectoryStore::observersAreToldAroundEveryChange()
{
    Fixture f;
    QStringList events;
    // With this as the context, the connections live as long as the test object.
    connect(f.store.get(), &DirectoryStore::categoriesAboutToChange, this,
            [&] { events << QStringLiteral("about"); });
    connect(f.store.get(), &DirectoryStore::categoriesChanged, this,
            [&] { events << QStringLiteral("changed"); });
    const QUuid category = f.store->categories().at(0).id;
    f.store->moveDirectory(f.id("two"), f.id("one"));
    f.store->moveDirectoryToCategory(f.id("two"), category, 0);
    f.store->moveDirectory(f.id("two"), f.id("one"), 0);
    f.store->addCategory(QStringLiteral("B"));
    f.store->moveCategory(category, 5);
    f.store->deleteDirectory(f.id("three"));
    f.store->setCategoryTint(category, Core::SidebarTint::Red);
    // Seven operations, each giving an about/changed pair in that order, make 14 events that
    // alternate strictly.
    QCOMPARE(events.size(), 14);
    for (qsizetype i = 0; i < events.size(); ++i)
        QCOMPARE(events.at(i), i % 2 ? QStringLiteral("changed") : QStringLiteral("about"));

    // Operations that change nothing announce nothing.
    events.clear();
    // Moving a folder into its own child, an unknown id, a blank name, an unknown id and a
    // duplicate folder are each refused before any signal.
    f.store->moveDirectory(f.id("one"), f.id("one/x"));
    f.store->moveDirectoryToCategory(QUuid::createUuid(), category);
    f.store->renameCategory(category, QStringLiteral("  "));
    f.store->setTint(QUuid::createUuid(), Core::SidebarTint::Red);
    QVERIFY(!f.store->addDirectory(f.path("one"), category));
    QCOMPARE(events, QStringList());
}

VEL_TEST_MAIN(TestDirectoryStore)
#include "test_directory_store.moc"
