/*
 * Checks the sidebar's sections and their helpers: the recent lists, the cloud storage section,
 * the notes-vault list, the column layout, the add menu, the removal and registration helpers, and
 * the row icons. Pure functions are driven from data tables, and store-backed helpers use
 * SidebarFixture. The slow-disk tests use HeldDisk to hold background work until release. They
 * check that the event loop keeps turning meanwhile and that results arrive later, only for askers
 * that still exist.
 */
#include "sidebar/cloud_status.h"
#include "sidebar/obsidian_vaults.h"
#include "sidebar/section_lists.h"
#include "sidebar/sidebar_list_rules.h"
#include "sidebar/sidebar_look.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "sidebar_fixture.h"
#include "testsupport/held_disk.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

using namespace Sidebar;

class TestSidebarSections : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recentListsShowOnlyExistingEntriesUpToTheLimit_data();
    void recentListsShowOnlyExistingEntriesUpToTheLimit();
    void recentFilesHeaderClicks();
    void cloudProviderNames_data();
    void cloudProviderNames();
    void cloudLocationsSortByName();
    void cloudLocationsAreFoundOffTheMainThread();
    void cloudRequestsStillReloadTheBrowsers();
    void vaultLists_data();
    void vaultLists();
    void theVaultListIsReadOffTheMainThread();
    void columnParts_data();
    void columnParts();
    void addMenuAndEmptyNote();
    void removalKeepsDontAskOnlyOnRemove_data();
    void removalKeepsDontAskOnlyOnRemove();
    void registeringBindsAnEmptyTab();
    void deleteMessageCountsTopLevelFolders();
    void rowIcons_data();
    void rowIcons();
};

void TestSidebarSections::recentListsShowOnlyExistingEntriesUpToTheLimit_data()
{
    // setting is the stored limit, rows the expected count, and height the expected maximum
    // height, which is -1 when expanded.
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    // 12 stored entries, every third one missing: 8 exist.
    QTest::newRow("default limit") << 10 << false << 8 << 192;
    QTest::newRow("limit below the shown ones") << 5 << false << 5 << 120;
    // A limit of zero or below is raised to one, so a list with entries always shows at least one.
    QTest::newRow("zero counts as one") << 0 << false << 1 << 24;
    QTest::newRow("negative counts as one") << -4 << false << 1 << 24;
    // Expanding lifts both the row limit and the height cap, which is given as -1.
    QTest::newRow("expanded ignores the limit") << 5 << true << 8 << -1;
}

void TestSidebarSections::recentListsShowOnlyExistingEntriesUpToTheLimit()
{
    QFETCH(int, setting);
    QFETCH(bool, expanded);
    QStringList stored;
    for (int i = 0; i < 12; ++i)
        stored << QStringLiteral("/p%1").arg(i);
    // exists drops the "/p" prefix and rejects each index with remainder 2 modulo 3 (/p2, /p5,
    // /p8, /p11), leaving 8 of the 12.
    const PathTest exists = [](const QString &p) { return p.mid(2).toInt() % 3 != 2; };
    // Paths are filtered and then limited, keeping the stored order, so /p0 leads and /p2 never
    // appears.
    const QStringList shown = shownPaths(stored, exists, recentRowLimit(setting, expanded));
    QTEST(int(shown.size()), "rows");
    QVERIFY(!shown.contains(QStringLiteral("/p2")));
    QCOMPARE(shown.first(), QStringLiteral("/p0"));
    QTEST(recentListMaxHeight(int(shown.size()), expanded), "height");
    // Twelve rows give 240 rather than 288, so the collapsed height stops growing before twelve
    // rows.
    QCOMPARE(recentListMaxHeight(12, false), 240);
}

void TestSidebarSections::recentFilesHeaderClicks()
{
    // In the three states checked, a click always clears the first flag. It turns the second flag
    // on only from {false,false}.
    QCOMPARE(clickedRecentFilesHeader({true, true}), (RecentFilesHeaderState{false, false}));
    QCOMPARE(clickedRecentFilesHeader({false, false}), (RecentFilesHeaderState{false, true}));
    QCOMPARE(clickedRecentFilesHeader({false, true}), (RecentFilesHeaderState{false, false}));
    // Of the two states checked, only {false,true} draws the chevron collapsed.
    QVERIFY(!recentFilesChevronCollapsed({true, true}));
    QVERIFY(recentFilesChevronCollapsed({false, true}));
}

void TestSidebarSections::cloudProviderNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    // The folder name splits at its first hyphen into provider and account, and the account goes
    // in full-width brackets.
    QTest::newRow("account in full-width brackets")
        << QStringLiteral("OneDrive-Personal") << QStringLiteral("OneDrive（Personal）");
    QTest::newRow("only the first hyphen splits")
        << QStringLiteral("OneDrive-Shared-Team") << QStringLiteral("OneDrive（Shared-Team）");
    // A known provider is respelled for display. The lookup is case-sensitive, so a lowercase name
    // is left as it is.
    QTest::newRow("known provider renamed") << QStringLiteral("GoogleDrive-me@example.com")
                                            << QStringLiteral("Google Drive（me@example.com）");
    QTest::newRow("no account") << QStringLiteral("Dropbox") << QStringLiteral("Dropbox");
    // A hyphen with nothing after it gives no brackets.
    QTest::newRow("a lone hyphen") << QStringLiteral("Dropbox-") << QStringLiteral("Dropbox");
    QTest::newRow("unknown provider unchanged")
        << QStringLiteral("pCloud-x") << QStringLiteral("pCloud（x）");
    QTest::newRow("names compare case by case")
        << QStringLiteral("googledrive-a") << QStringLiteral("googledrive（a）");
}

void TestSidebarSections::cloudProviderNames()
{
    QFETCH(QString, folder);
    QTEST(CloudStatus::displayNameForProviderFolder(folder), "shown");
}

void TestSidebarSections::cloudLocationsSortByName()
{
    TestSupport::TempTree home;
    // With no cloud folders under the home folder, the list is empty.
    QVERIFY(CloudStatus::locations(home.root()).isEmpty());
    // The iCloud folder lies outside CloudStorage, yet it joins the same list. Hidden folders and
    // plain files are left out.
    home.folder(QStringLiteral("Library/Mobile Documents/com~apple~CloudDocs"));
    for (const char *name : {"OneDrive-Work", "GoogleDrive-me", "Dropbox", "Box", ".hidden"})
        home.folder(QStringLiteral("Library/CloudStorage/") + QString::fromLatin1(name));
    home.file(QStringLiteral("Library/CloudStorage/AFile"), "x");
    QStringList names;
    for (const CloudLocation &location : CloudStatus::locations(home.root()))
        names << location.displayName;
    // The sort ignores case, so "iCloud Drive" comes between Google Drive and OneDrive. A
    // case-sensitive sort would put it last.
    QCOMPARE(names,
             (QStringList{QStringLiteral("Box"), QStringLiteral("Dropbox"),
                          QStringLiteral("Google Drive（me）"), QStringLiteral("iCloud Drive"),
                          QStringLiteral("OneDrive（Work）")}));
}

// The home folder may lie on a mount that does not answer: the window goes on meanwhile,
// and the locations reach it once the disk answers, unless the asker went.
void TestSidebarSections::cloudLocationsAreFoundOffTheMainThread()
{
    TestSupport::Watchdog watchdog("cloudLocationsAreFoundOffTheMainThread");
    TestSupport::TempTree home;
    home.folder(QStringLiteral("Library/CloudStorage/Dropbox"));
    TestSupport::HeldDisk disk;
    QObject context;
    auto gone = std::make_unique<QObject>();
    std::optional<QList<CloudLocation>> found;
    bool foundForGone = false;
    // Two requests are made: one whose context lives, and one whose context is destroyed before
    // the disk answers.
    CloudStatus::findLocations(disk.runner(), &context, home.root(),
                               [&found](const QList<CloudLocation> &l) { found = l; });
    CloudStatus::findLocations(
        disk.runner(), gone.get(), home.root(),
        [&foundForGone](const QList<CloudLocation> &) { foundForGone = true; });
    // Once gone is deleted, its callback must not run, even though its read later finishes.
    gone.reset();
    bool ticked = false;
    // A zero timer on context firing shows that the event loop turns while both reads are held,
    // and found is still empty.
    QTimer::singleShot(0, &context, [&ticked] { ticked = true; });
    VEL_TRY_VERIFY(ticked);
    QVERIFY(!found);
    disk.release();
    // Both reads finish, but only the living context's callback delivers a result.
    VEL_TRY_COMPARE(disk.answered(), 2);
    QVERIFY(found);
    QCOMPARE(found->size(), 1);
    QCOMPARE(found->first().displayName, QStringLiteral("Dropbox"));
    QVERIFY(!foundForGone);
}

void TestSidebarSections::cloudRequestsStillReloadTheBrowsers()
{
    int posted = 0;
    QObject context;
    Core::NotificationCenter center;
    center.observe(Core::Names::tessalineFilesChanged, &context,
                   [&](const Core::Notification &) { ++posted; });
    // Evict and download both post the files-changed notice, even with an empty path list. The
    // count is waited for rather than read at once.
    CloudStatus::evict(center, {});
    CloudStatus::download(center, {QStringLiteral("/x")});
    VEL_TRY_COMPARE(posted, 2);
}

void TestSidebarSections::vaultLists_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("vaults"); // ids in order
    // Whether a later candidate file is read instead: only when this one does not decode.
    QTest::addColumn<bool>("nextTried");
    // "@" is replaced with the temporary root before the file is written, so the paths reach the
    // real folders old and new and the file file.md.
    const QByteArray two = R"({"vaults":{"a":{"path":"@/old","ts":100},
                                         "b":{"path":"@/new","ts":200}}})";
    // Vaults sort by ts, newest first.
    QTest::newRow("newest first") << two << QStringList{QStringLiteral("b"), QStringLiteral("a")}
                                  << false;
    // A vault without ts sorts after every vault that has one.
    QTest::newRow("no timestamp sorts last")
        << QByteArray(R"({"vaults":{"a":{"path":"@/old"},"b":{"path":"@/new","ts":5}}})")
        << QStringList{QStringLiteral("b"), QStringLiteral("a")} << false;
    // Left out are a path to a file, a missing folder, a path that is not a string, and an entry
    // that is not an object, so only a remains.
    QTest::newRow("a file or a missing folder is left out")
        << QByteArray(R"({"vaults":{"f":{"path":"@/file.md","ts":9},"m":{"path":"@/gone"},
                        "n":{"path":5},"s":"x","a":{"path":"@/old"}}})")
        << QStringList{QStringLiteral("a")} << false;
    QTest::newRow("no vault left")
        << QByteArray(R"({"vaults":{"m":{"path":"@/gone"}}})") << QStringList() << false;
    // Input that does not decode as expected (a top-level array, vaults not an object, broken or
    // empty bytes) gives no vaults and lets the next candidate file be read.
    QTest::newRow("top level array") << QByteArray(R"([{"vaults":{}}])") << QStringList() << true;
    QTest::newRow("vaults not an object")
        << QByteArray(R"({"vaults":[]})") << QStringList() << true;
    QTest::newRow("not JSON") << QByteArray("{") << QStringList() << true;
    // Builds 1000 vaults with zero-padded ids 0000 to 0999 and ts equal to the index. The newest
    // hundred are 0999 down to 0900, hence the prepend.
    QByteArray many = R"({"vaults":{)";
    QStringList newest;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray id = QByteArray::number(i).rightJustified(4, '0');
        many += QByteArray(i ? "," : "") + '"' + id + R"(":{"path":"@/old","ts":)" +
                QByteArray::number(i) + '}';
        if (i >= 900)
            newest.prepend(QString::fromLatin1(id));
    }
    QTest::newRow("a thousand vaults: the newest hundred") << many + "}}" << newest << false;
    QTest::newRow("empty file") << QByteArray() << QStringList() << true;
}

void TestSidebarSections::vaultLists()
{
    QFETCH(QByteArray, json);
    TestSupport::TempTree tree;
    tree.folder(QStringLiteral("old"));
    tree.folder(QStringLiteral("new"));
    tree.file(QStringLiteral("file.md"), "x");
    json.replace("@", tree.root().toUtf8());
    const QString config = tree.file(QStringLiteral("config/obsidian/obsidian.json"), json);
    // The candidate list starts with the file under the config folder. The file under home is read
    // after it.
    const QStringList files =
        obsidianConfigFiles(tree.path(QStringLiteral("home")), tree.path(QStringLiteral("config")));
    QCOMPARE(files.first(), config);
    // The store shows the vaults whose folder is there, whether or not the application
    // is installed.
    const auto idsOf = [](const QList<ObsidianVault> &vaults) {
        QStringList ids;
        for (const ObsidianVault &vault : vaults)
            ids << vault.id;
        return ids;
    };
    ObsidianVaultsStore store(files, [] { return false; });
    const QStringList ids = idsOf(store.vaults());
    QTEST(ids, "vaults");
    QVERIFY(!store.isObsidianInstalled());
    // Whether it is installed is asked only when there are vaults to show.
    int asked = 0;
    // asked counts the calls to the installed check: once when vaults were found, and never when
    // the list is empty.
    ObsidianVaultsStore counted(files, [&asked] {
        ++asked;
        return true;
    });
    QCOMPARE(asked, ids.isEmpty() ? 0 : 1);
    QCOMPARE(counted.isObsidianInstalled(), !ids.isEmpty());
    // A list made only of a missing file gives no vaults.
    QVERIFY(loadVaults({tree.path(QStringLiteral("missing.json"))}).isEmpty());

    // The Flatpak install's list comes next.
    QFETCH(bool, nextTried);
    // After reload, the second candidate shows only for rows whose first file failed to decode. A
    // first file that decodes but keeps no vault, as in the no-vault row, still wins.
    tree.file(QStringLiteral("home/.var/app/md.obsidian.Obsidian/config/obsidian/obsidian.json"),
              R"({"vaults":{"flat":{"path":")" + tree.path(QStringLiteral("new")).toUtf8() +
                  R"("}}})");
    store.reload();
    QCOMPARE(idsOf(store.vaults()), nextTried ? QStringList{QStringLiteral("flat")} : ids);
}

// The notes application's list may lie on a mount that does not answer: the store is
// made and the window goes on meanwhile, and the vaults show once the disk answers.
void TestSidebarSections::theVaultListIsReadOffTheMainThread()
{
    TestSupport::TempTree tree;
    const QString vault = tree.folder(QStringLiteral("vault"));
    tree.file(QStringLiteral("config/obsidian/obsidian.json"),
              R"({"vaults":{"v":{"path":")" + vault.toUtf8() + R"("}}})");
    TestSupport::HeldDisk disk;
    // Whether the application is installed is asked off the main thread too: it reads
    // every application's desktop entry.
    auto askedOnTheMainThread = std::make_shared<std::atomic<bool>>(false);
    ObsidianVaultsStore store(
        obsidianConfigFiles(tree.path(QStringLiteral("home")), tree.path(QStringLiteral("config"))),
        [askedOnTheMainThread] {
            *askedOnTheMainThread = QThread::currentThread() == qApp->thread();
            return true;
        },
        disk.runner());
    // Building the store only queues one read, and nothing is known until release.
    QCOMPARE(disk.asked(), 1);
    QVERIFY(store.vaults().isEmpty());
    disk.release();
    // The vaults and the installed flag both arrive through the event loop, so both are waited
    // for.
    VEL_TRY_COMPARE(store.vaults().size(), 1);
    QCOMPARE(store.vaults().first().path, vault);
    VEL_TRY_VERIFY(store.isObsidianInstalled());
    QVERIFY(!*askedOnTheMainThread);
}

void TestSidebarSections::columnParts_data()
{
    QTest::addColumn<bool>("showFiles");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("showFolders");
    QTest::addColumn<bool>("outline");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<bool>("files");
    // The inputs are showFiles, expanded and showFolders. The outputs are whether the outline and
    // sections, the recent folders, and the recent files are shown.
    QTest::newRow("everything") << true << false << true << true << true << true;
    // An expanded recent-files list hides the outline and the recent folders.
    QTest::newRow("recent files fill the column") << true << true << true << false << false << true;
    // expanded has no effect while recent files are switched off.
    QTest::newRow("expanded but switched off brings the rest back")
        << false << true << true << true << true << false;
    QTest::newRow("recent folders switched off") << true << false << false << true << false << true;
}

void TestSidebarSections::columnParts()
{
    QFETCH(bool, showFiles);
    QFETCH(bool, expanded);
    QFETCH(bool, showFolders);
    const ColumnParts parts = Sidebar::columnParts(showFiles, expanded, showFolders);
    QTEST(parts.outlineAndSections, "outline");
    QTEST(parts.recentFolders, "folders");
    QTEST(parts.recentFiles, "files");
}

void TestSidebarSections::addMenuAndEmptyNote()
{
    SidebarFixture f;
    QVERIFY(!showsEmptyNote(*f.store));
    // With two categories there are six items: index 2 adds to A, index 3 carries B, and index 5
    // is the ask-before-removing item.
    const auto items = addMenuItems(*f.store, true);
    QCOMPARE(items.size(), 6);
    QCOMPARE(items.at(2).title, QStringLiteral("Add Folder to “A”…"));
    QCOMPARE(items.at(3).category, std::optional(f.category(1)));
    QCOMPARE(items.at(5).kind, AddMenuItem::Kind::AskAgainBeforeRemoving);

    // The note shows once every folder is deleted, and still shows once no categories are left.
    for (const auto &category : f.store->categories())
        for (const auto &directory : category.directories)
            f.store->deleteDirectory(directory.id);
    QVERIFY(showsEmptyNote(*f.store));
    // category(0) is used twice because deleting A moves B to index 0.
    f.store->deleteCategory(f.category(0));
    f.store->deleteCategory(f.category(0));
    QVERIFY(showsEmptyNote(*f.store));
    // With no categories and false passed in, the menu shrinks to two items.
    QCOMPARE(addMenuItems(*f.store, false).size(), 2);
}

void TestSidebarSections::removalKeepsDontAskOnlyOnRemove_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("stored");
    // The don't-ask choice is stored only when the box is ticked and the user removes.
    QTest::newRow("remove, box ticked") << true << true << true;
    QTest::newRow("remove, box clear") << true << false << false;
    QTest::newRow("cancel, box ticked") << false << true << false;
}

void TestSidebarSections::removalKeepsDontAskOnlyOnRemove()
{
    QFETCH(bool, remove);
    QFETCH(bool, box);
    QTEST(storesSuppression({remove, box}), "stored");
}

void TestSidebarSections::registeringBindsAnEmptyTab()
{
    SidebarFixture f;
    // A tab that shows an unregistered folder under a temporary root stays there.
    f.tabs.showUnregisteredFolder(f.path("loose"));
    const App::BrowserTab shown = *f.tabs.activeTab();
    // The file is skipped, so only loose2 is added, at the end of B after three, and the active
    // tab stays as it was.
    registerFolders(*f.store, f.tabs, {f.path("loose2"), f.path("file.txt")}, f.category(1));
    QCOMPARE(f.topNames(1), (QStringList{QStringLiteral("three"), QStringLiteral("loose2")}));
    QCOMPARE(*f.tabs.activeTab(), shown);
    // The folder launcher's empty tab is given the first registered folder.
    f.tabs.newTab();
    registerFolders(*f.store, f.tabs, {f.path("loose")}, f.category(1));
    // The new tab gets one, A's first folder, not the folder that was just registered.
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("one")));

    // The repeated path and the file are dropped, so two gains one child.
    nestFolders(*f.store, f.id("two"), {f.path("loose"), f.path("loose"), f.path("file.txt")});
    QCOMPARE(f.childNames("two"), QStringList{QStringLiteral("loose")});

    // Removing one clears the root of the tab that showed it and leaves two alone in A.
    removeFromSidebar(*f.store, f.tabs, f.id("one"));
    QCOMPARE(f.tabs.activeTab()->rootId, std::nullopt);
    QCOMPARE(f.topNames(0), QStringList{QStringLiteral("two")});
}

void TestSidebarSections::deleteMessageCountsTopLevelFolders()
{
    SidebarFixture f;
    // Only A's top-level folders (one and two) are counted, not the folders nested under them.
    const QString details = deleteCategoryDetails(f.store->categories().at(0));
    QVERIFY2(details.contains(QStringLiteral("the 2 folders")), qPrintable(details));
    QVERIFY(removalDetails(*f.store->directory(f.id("two"))).endsWith(f.path("two")));
}

void TestSidebarSections::rowIcons_data()
{
    QTest::addColumn<bool>("category");
    QTest::addColumn<QString>("set"); // letters: t tint, s symbol, i loadable image, b broken
    QTest::addColumn<QString>("icon");
    // Each case is made for a folder and for a category. Categories draw symbols in secondary ink
    // or tint with semibold, and folders in accent ink or tint.
    for (const bool category : {false, true}) {
        const QString owner = category ? QStringLiteral("category ") : QStringLiteral("folder ");
        // row prefixes the name with the owner and fills the category column, so each call adds
        // only set and icon.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(owner + QLatin1String(name))) << category;
        };
        // An untouched category has no icon, while an untouched folder shows a file icon.
        row("untouched") << QString()
                         << (category ? QStringLiteral("none") : QStringLiteral("file"));
        row("tint only") << QStringLiteral("t")
                         << (category ? QStringLiteral("folder.fill tint semibold")
                                      : QStringLiteral("folder.fill tint"));
        row("symbol only") << QStringLiteral("s")
                           << (category ? QStringLiteral("star.fill secondary semibold")
                                        : QStringLiteral("star.fill accent"));
        row("image wins over the tint") << QStringLiteral("ti") << QStringLiteral("image");
        // An image that fails to load gives folder.fill, not the untouched result, so a folder
        // here shows folder.fill rather than a file icon.
        row("broken image falls back to the symbol rules")
            << QStringLiteral("b")
            << (category ? QStringLiteral("folder.fill secondary semibold")
                         : QStringLiteral("folder.fill accent"));
    }
}

void TestSidebarSections::rowIcons()
{
    QFETCH(bool, category);
    QFETCH(QString, set);
    std::optional<Core::SidebarTint> tint;
    std::optional<QString> symbol, image;
    if (set.contains(QLatin1Char('t')))
        tint = Core::SidebarTint::Green;
    if (set.contains(QLatin1Char('s')))
        symbol = QStringLiteral("star.fill");
    if (set.contains(QLatin1Char('i')))
        image = QStringLiteral("good.png");
    if (set.contains(QLatin1Char('b')))
        image = QStringLiteral("broken.png");
    // loads accepts only paths ending in good.png, so broken.png counts as an image that fails.
    const ImageLoads loads = [](const QString &path) {
        return path.endsWith(QLatin1String("good.png"));
    };
    // iconPath is the full path passed beside the stored file name. It is empty when no image is
    // set.
    const QString iconPath = image ? QStringLiteral("/icons/") + *image : QString();
    RowIcon icon;
    if (category) {
        SidebarCategory c = SidebarCategory::make(QStringLiteral("C"));
        // The comma operator sets all three fields in one statement. Unset options stay empty.
        c.tint = tint, c.symbolName = symbol, c.customIconFile = image;
        icon = categoryIcon(c, iconPath, loads);
    } else {
        auto d = Core::RegisteredDirectory::make(QStringLiteral("/d"));
        d.tint = tint, d.symbolName = symbol, d.customIconFile = image;
        icon = directoryIcon(d, iconPath, loads);
    }
    QString shown;
    // Each alternative of the RowIcon variant becomes a short word. A symbol becomes its name, its
    // ink and an optional semibold.
    if (std::holds_alternative<NoIcon>(icon))
        shown = QStringLiteral("none");
    else if (std::holds_alternative<FileIcon>(icon))
        shown = QStringLiteral("file");
    else if (std::holds_alternative<CustomImageIcon>(icon))
        shown = QStringLiteral("image");
    else {
        const auto &s = std::get<SymbolIcon>(icon);
        const char *ink = s.ink == SymbolInk::Tint     ? "tint"
                          : s.ink == SymbolInk::Accent ? "accent"
                                                       : "secondary";
        shown = s.name + QLatin1Char(' ') + QLatin1String(ink) +
                (s.semibold ? QStringLiteral(" semibold") : QString());
    }
    QTEST(shown, "icon");
}

VEL_TEST_MAIN(TestSidebarSections)
#include "test_sidebar_sections.moc"
