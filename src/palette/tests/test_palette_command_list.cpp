// The palette's list from plain inputs: its order, what is left out, the titles that
// count the selection, and what each kind of entry does when run.
#include "core/localized_text.h"
#include "palette/palette_command_list.h"
#include "testsupport/test_main.h"

#include <QSet>
#include <QTest>

using namespace Palette;
using namespace Qt::StringLiterals;

namespace {

// Paths under /gone do not exist; names ending in ".txt" or ".pdf" are files.
PaletteFileFacts fakeFacts()
{
    // Anything under /gone counts as missing, and the folder test below reuses this check, so a
    // path under /gone is neither an existing file nor a folder.
    const auto exists = [](const QString &path) { return !path.startsWith(u"/gone"); };
    // The three callables are taken in order as the existence test, the folder test and the name
    // shown for a path, which here is the last path segment; /media/u/STICK gives STICK, the
    // volume title checked later.
    return {exists,
            [exists](const QString &path) {
                // A folder is an existing path that ends in neither .txt nor .pdf, so /home/u/Pins
                // is a folder while /home/u/a.txt and /home/u/r0.txt are files.
                return exists(path) && !path.endsWith(u".txt") && !path.endsWith(u".pdf");
            },
            [](const QString &path) { return path.section(QLatin1Char('/'), -1); }};
}

// Every action writes what it was asked into the log.
struct Recorder
{
    // Entries are appended in the order the actions fire, so a test that compares the whole log
    // also proves that exactly one action ran.
    QStringList log;

    PaletteActions actions()
    {
        // Captures this, so the Recorder must stay alive as long as any entry built from these
        // actions may still be run.
        const auto note = [this](const QString &what) { log.append(what); };
        PaletteActions a;
        a.post = [note](const QString &name) { note(u"post "_s + name); };
        a.runCustomAction = [note](const Core::CustomAction &c) { note(u"custom "_s + c.name); };
        a.newTab = [note] { note(u"new tab"_s); };
        // " rooted" is added only when a root id arrives, which shows whether the active root from
        // the inputs was passed along.
        a.analyzeFolder = [note](std::optional<QUuid> root, const QString &folder) {
            note(u"analyze "_s + folder + (root ? u" rooted"_s : QString()));
        };
        // The root argument is ignored here, so the log shows only the folder.
        a.findDuplicates = [note](std::optional<QUuid>, const QString &folder) {
            note(u"duplicates "_s + folder);
        };
        a.setViewMode = [note](const QString &mode) { note(u"view "_s + mode); };
        a.openFolder = [note](const QString &f) { note(u"go "_s + f); };
        a.openFolderInNewTab = [note](const QString &f) { note(u"tab "_s + f); };
        a.showInFileManager = [note](const QString &f) { note(u"show "_s + f); };
        a.openFile = [note](const QString &f) { note(u"open "_s + f); };
        a.typeIntoTerminal = [note](const QString &t) { note(u"type "_s + t); };
        return a;
    }
};

// Keeps list order, so a single comparison checks order and omissions at once.
QStringList idsOf(const PaletteCommands &list)
{
    QStringList ids;
    for (const PaletteCommand &c : list)
        ids.append(c.id);
    return ids;
}

// qFatal ends the whole run when the id is absent, so a missing entry fails loudly instead of
// returning a dangling reference.
const PaletteCommand &byId(const PaletteCommands &list, const QString &id)
{
    for (const PaletteCommand &c : list)
        if (c.id == id)
            return c;
    qFatal("no entry %s", qPrintable(id));
}

// One set of inputs that touches every section of the list, with a few entries meant to be left
// out.
PaletteInputs fullInputs()
{
    PaletteInputs in;
    in.activeFolder = u"/home/u/Work"_s;
    in.activeRootId = QUuid::createUuid();
    // The second custom action has an empty command and is absent from the expected list, and the
    // expected id of the first writes its identifier in capitals.
    in.customActions = {{u"1b4e28ba-2fa1-11d2-883f-0016d3cca427"_s, u"Lint"_s, u"make lint"_s},
                        {u"7c9e6679-7425-40de-944b-e07fc1f90ae7"_s, u"Empty"_s, QString()}};
    // The registered folder under /gone is dropped, but its child still appears, so children are
    // checked on their own rather than skipped along with the parent.
    Core::RegisteredDirectory gone;
    gone.path = u"/gone/Old"_s;
    Core::RegisteredDirectory child;
    child.path = u"/home/u/Old/Kept"_s;
    gone.children.append(child);
    // The display name "Job" becomes the title in place of the last segment "Work".
    Core::RegisteredDirectory named;
    named.path = u"/home/u/Work"_s;
    named.displayName = u"Job"_s;
    Sidebar::SidebarCategory category;
    category.directories = {named, gone};
    in.categories = {category};
    in.cloudLocations = {{u"/home/u/Drive"_s, u"/home/u/Drive"_s, u"Drive"_s, u"icloud"_s}};
    // The second field is empty, yet the title is still expected to be STICK, the last path
    // segment.
    in.volumes = {{u"/media/u/STICK"_s, QString()}};
    // A pinned folder, a pinned file and a pinned file that no longer exists; only the first two
    // are expected.
    in.pinnedFiles = {u"/home/u/Pins"_s, u"/home/u/a.txt"_s, u"/gone/b.txt"_s};
    // Forty recent files, with the fifth one missing; only the first 30 are considered, so 29
    // appear.
    for (int i = 0; i < 40; ++i)
        in.recentFiles.append(i == 4 ? u"/gone/r4.txt"_s : u"/home/u/r%1.txt"_s.arg(i));
    return in;
}

} // namespace

// QTest runs each private slot as a test case; a slot ending in _data supplies the rows for the
// slot of the same name.
class TestPaletteCommandList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listKeepsItsOrderAndLeavesOutWhatIsGone();
    void moveEntryCountsTheSelection_data();
    void moveEntryCountsTheSelection();
    void entriesDoWhatTheySay_data();
    void entriesDoWhatTheySay();
    void foundFoldersAreCappedAndAskAITypesTheTextAsItIs();
    void filesOfTheShownFolderAreFoundByName_data();
    void filesOfTheShownFolderAreFoundByName();
};

void TestPaletteCommandList::listKeepsItsOrderAndLeavesOutWhatIsGone()
{
    Recorder recorder;
    const PaletteCommands list =
        staticPaletteCommands(fullInputs(), recorder.actions(), fakeFacts());
    QStringList expected{u"act.newTab"_s,
                         u"act.newFolder"_s,
                         u"act.analyze"_s,
                         u"act.duplicates"_s,
                         u"act.search"_s,
                         u"act.quicklook"_s,
                         u"act.info"_s,
                         u"act.copyPath"_s,
                         u"act.insertPath"_s,
                         u"custom.1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s,
                         u"act.terminal"_s,
                         u"act.sidebar"_s,
                         u"act.revealFinder"_s,
                         u"view.icon"_s,
                         u"view.list"_s,
                         u"view.column"_s,
                         u"view.gallery"_s,
                         u"dir./home/u/Work"_s,
                         u"dir./home/u/Old/Kept"_s,
                         u"cloud./home/u/Drive"_s,
                         u"vol./media/u/STICK"_s,
                         u"pin./home/u/Pins"_s,
                         u"pin./home/u/a.txt"_s};
    // Of the first 30 recent files the fifth is gone and no later one takes its place.
    for (int i = 0; i < 30; ++i)
        if (i != 4)
            expected.append(u"recent./home/u/r%1.txt"_s.arg(i));
    // Static actions come first, then custom actions, the remaining actions, the view modes,
    // registered folders, cloud locations, volumes, pins and recent files.
    QCOMPARE(idsOf(list), expected);

    QCOMPARE(byId(list, u"dir./home/u/Work"_s).title, u"Job"_s);
    QCOMPARE(byId(list, u"vol./media/u/STICK"_s).title, u"STICK"_s);
    QCOMPARE(byId(list, u"view.icon"_s).title, u"as Icons"_s);
    // subtitle is optional; value_or makes a missing subtitle fail the comparison instead of
    // reading an empty optional.
    QCOMPARE(byId(list, u"custom.1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s).subtitle.value_or(u""_s),
             u"Custom Action"_s);
    QCOMPARE(byId(list, u"act.revealFinder"_s).title, u"Show in File Manager"_s);
    // A pinned folder gets a "New Tab" second action and a folder URL; a pinned file gets "Open"
    // and neither of these.
    const PaletteCommand &pinnedFolder = byId(list, u"pin./home/u/Pins"_s);
    QCOMPARE(pinnedFolder.secondaryLabel.value_or(u""_s), u"New Tab"_s);
    QCOMPARE(pinnedFolder.folderURL.value_or(QUrl()), QUrl::fromLocalFile(u"/home/u/Pins"_s));
    const PaletteCommand &pinnedFile = byId(list, u"pin./home/u/a.txt"_s);
    QCOMPARE(pinnedFile.primaryLabel, u"Open"_s);
    QVERIFY(!pinnedFile.secondaryLabel && !pinnedFile.folderURL);
}

void TestPaletteCommandList::moveEntryCountsTheSelection_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("title");
    // With no selection the move entry is absent and New Tab leads; one item is named in curly
    // quotes, and several items are counted, so three items give "Move 3 selected items…".
    QTest::newRow("nothing selected") << QStringList{} << u"act.newTab"_s << u"New Tab"_s;
    QTest::newRow("one file") << QStringList{u"/h/report.pdf"_s} << u"act.moveSelection"_s
                              << u"Move “report.pdf”…"_s;
    QTest::newRow("three items") << QStringList{u"/h/a"_s, u"/h/b"_s, u"/h/c"_s}
                                 << u"act.moveSelection"_s << u"Move 3 selected items…"_s;
}

void TestPaletteCommandList::moveEntryCountsTheSelection()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, first);
    QFETCH(QString, title);
    // Only the active folder and the selection are set; every other input keeps its default.
    PaletteInputs in;
    in.activeFolder = u"/h"_s;
    for (const QString &path : selected)
        in.selection.append(QUrl::fromLocalFile(path));
    Recorder recorder;
    const PaletteCommands list = staticPaletteCommands(in, recorder.actions(), fakeFacts());
    QCOMPARE(list.first().id, first);
    QCOMPARE(list.first().title, title);
    // The move entry keeps the palette open, and that holds exactly for the rows that have a
    // selection.
    QCOMPARE(list.first().keepsPaletteOpen, !selected.isEmpty());
}

void TestPaletteCommandList::entriesDoWhatTheySay_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<QString>("done");
    // Each row gives an entry id, whether its second action is run, and the single log line that
    // should result.
    QTest::newRow("new tab") << u"act.newTab"_s << false << u"new tab"_s;
    QTest::newRow("a posted command")
        << u"act.insertPath"_s << false << u"post tessalineInsertPathToTerminal"_s;
    QTest::newRow("analysis of the active folder under its root")
        << u"act.analyze"_s << false << u"analyze /home/u/Work rooted"_s;
    QTest::newRow("duplicates") << u"act.duplicates"_s << false << u"duplicates /home/u/Work"_s;
    QTest::newRow("show in the file manager")
        << u"act.revealFinder"_s << false << u"show /home/u/Work"_s;
    QTest::newRow("custom action")
        << u"custom.1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s << false << u"custom Lint"_s;
    QTest::newRow("view mode") << u"view.gallery"_s << false << u"view gallery"_s;
    QTest::newRow("folder: Go") << u"cloud./home/u/Drive"_s << false << u"go /home/u/Drive"_s;
    // A registered folder's second action opens it in a new tab.
    QTest::newRow("folder: New Tab") << u"dir./home/u/Work"_s << true << u"tab /home/u/Work"_s;
    QTest::newRow("recent file") << u"recent./home/u/r0.txt"_s << false << u"open /home/u/r0.txt"_s;
}

void TestPaletteCommandList::entriesDoWhatTheySay()
{
    QFETCH(QString, id);
    QFETCH(bool, secondary);
    QFETCH(QString, done);
    Recorder recorder;
    const PaletteCommands list =
        staticPaletteCommands(fullInputs(), recorder.actions(), fakeFacts());
    const PaletteCommand &c = byId(list, id);
    // Rows that set secondary must name an entry that has a second action, because it is called
    // directly.
    if (secondary)
        c.secondaryAction();
    else
        c.action();
    // The one-element list shows that exactly one action fired.
    QCOMPARE(recorder.log, QStringList{done});
}

void TestPaletteCommandList::foundFoldersAreCappedAndAskAITypesTheTextAsItIs()
{
    Recorder recorder;
    QStringList paths;
    // Zero-padded to three digits, f000 to f119; only the first 50 are kept and in order, the
    // title is the last segment and the subtitle is the full path.
    for (int i = 0; i < 120; ++i)
        paths.append(u"/home/u/f%1"_s.arg(i, 3, 10, QLatin1Char('0')));
    const PaletteCommands found = folderCommands(paths, recorder.actions());
    QCOMPARE(found.size(), 50);
    QCOMPARE(found.first().id, u"dir./home/u/f000"_s);
    QCOMPARE(found.first().title, u"f000"_s);
    QCOMPARE(found.first().subtitle.value_or(u""_s), u"/home/u/f000"_s);

    // The typed text is wrapped in curly quotes for the title and typed into the terminal
    // unchanged.
    const PaletteCommand ask = askAICommand(u"fix the build"_s, recorder.actions());
    QCOMPARE(ask.title, u"Ask the terminal's AI to “fix the build”"_s);
    ask.action();
    QCOMPARE(recorder.log, QStringList{u"type fix the build"_s});
}

void TestPaletteCommandList::filesOfTheShownFolderAreFoundByName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    // Turns bare names into paths under /p, matching the items built in the test.
    const auto names = [](std::initializer_list<const char16_t *> list) {
        QStringList paths;
        for (const char16_t *name : list)
            paths.append(u"/p/"_s + QString::fromUtf16(name));
        return paths;
    };
    // Matching is by substring, so "photo_4" also finds photo_40.jpg; "photo" matches four files
    // but the limit of 3 keeps the first three in item order.
    QTest::newRow("part of a name") << u"photo_4"_s << names({u"photo_4.jpg", u"photo_40.jpg"});
    QTest::newRow("capitals fold") << u"PHOTO_5"_s << names({u"photo_5.jpg"});
    QTest::newRow("folders are left to the folder search") << u"album"_s << QStringList();
    QTest::newRow("capped") << u"photo"_s
                            << names({u"photo_1.jpg", u"photo_4.jpg", u"photo_40.jpg"});
    QTest::newRow("nothing typed finds nothing") << u""_s << QStringList();
}

void TestPaletteCommandList::filesOfTheShownFolderAreFoundByName()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    // album is the only directory, and Résumé.pdf is matched by none of the rows.
    const QList<Core::FileItem> items = [] {
        QList<Core::FileItem> list;
        for (const char16_t *name : {u"album", u"photo_1.jpg", u"photo_4.jpg", u"photo_40.jpg",
                                     u"photo_5.jpg", u"Résumé.pdf"}) {
            Core::FileItem::Fields f;
            f.fileName = f.name = QString::fromUtf16(name);
            f.path = u"/p/"_s + f.name;
            f.isDirectory = f.name == u"album"_s;
            list.append(Core::FileItem(f));
        }
        return list;
    }();
    // The third argument caps the number of results at 3.
    QCOMPARE(filesNamed(items, typed, 3), found);

    Recorder recorder;
    // One entry per found path, whose subtitle is the parent folder; running the first one opens
    // that file.
    const PaletteCommands entries = shownFileCommands(found, recorder.actions());
    QCOMPARE(entries.size(), found.size());
    // Rows that found nothing have no entry to run.
    if (entries.isEmpty())
        return;
    QCOMPARE(entries.first().subtitle.value_or(QString()), u"/p"_s);
    entries.first().action();
    QCOMPARE(recorder.log, QStringList{u"open "_s + found.first()});
}

VEL_TEST_MAIN_CORE(TestPaletteCommandList)
#include "test_palette_command_list.moc"
