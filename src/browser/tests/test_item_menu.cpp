// The item menu as data: which entries a right-click offers, what they are called and
// what they act on, from plain inputs.

#include "browser/item_menu.h"
#include "item_menu_lookup.h"

#include "testsupport/test_main.h"

using namespace Qt::StringLiterals;
using Browser::ItemCommand;
using Browser::ItemMenuEntry;
using Browser::ItemMenuInputs;

// Lets QTest::addColumn and QFETCH keep an ItemMenuInputs in a QVariant; without it the
// data-driven test below cannot store its rows.
Q_DECLARE_METATYPE(Browser::ItemMenuInputs)

namespace {

// Builds a plain file whose name is the last path section, so "/d/b.txt" is named "b.txt", with a
// size of 1.
Core::FileItem fileItemAt(const QString &path)
{
    Core::FileItem::Fields f;
    f.path = path;
    f.fileName = f.name = path.section(u'/', -1);
    f.size = 1;
    return Core::FileItem(f);
}

// Builds a folder item; with package set, the menu treats it as contents to show rather than a
// folder to open in tabs, as the package row below expects.
Core::FileItem folder(const QString &path, bool package = false)
{
    Core::FileItem::Fields f;
    f.path = path;
    f.fileName = f.name = path.section(u'/', -1);
    f.isDirectory = true;
    f.isPackage = package;
    return Core::FileItem(f);
}

// Builds a cloud item; notDownloaded is the inverse of downloaded, so passing false gives a
// placeholder that offers Download Now.
Core::FileItem cloudFile(const QString &path, bool downloaded)
{
    Core::FileItem::Fields f;
    f.path = path;
    f.fileName = f.name = path.section(u'/', -1);
    f.isUbiquitous = true;
    f.notDownloaded = !downloaded;
    return Core::FileItem(f);
}

// Every service there, nothing selected, the clicked item shown among a few others.
ItemMenuInputs inputs(const Core::FileItem &clicked)
{
    ItemMenuInputs in;
    in.item = clicked;
    in.displayed = {fileItemAt(u"/d/a.png"_s), fileItemAt(u"/d/b.txt"_s), fileItemAt(u"/d/c.pdf"_s),
                    fileItemAt(u"/d/e.pdf"_s)};
    // The clicked item is added only when it is not one of the four, so b.txt keeps its place
    // second and display order stays a, b, c, e; a clicked folder such as /d/sub goes last.
    if (!in.displayed.contains(clicked))
        in.displayed.append(clicked);
    in.presentations = {Browser::Presentation::Information, Browser::Presentation::Comparison,
                        Browser::Presentation::BatchRename, Browser::Presentation::ContentRename};
    // Every capability starts on, so each row switches off only what it tests and a missing entry
    // points at that input alone.
    in.canReveal = in.canCompareWithHead = in.canCompress = in.canExpand = true;
    in.canConvertImages = in.canResizeImages = in.canCombinePDFs = true;
    in.canRunCustomActions = true;
    return in;
}

// The menu as lines: a submenu's entries follow it as "Title > Entry", a separator is "-".
QStringList lines(const QList<ItemMenuEntry> &entries, const QString &prefix = {})
{
    QStringList out;
    for (const ItemMenuEntry &entry : entries) {
        // A separator yields just the prefix and "-", so one inside Tags reads "Tags > -"; a
        // separator's children are never walked.
        if (entry.kind == ItemMenuEntry::Kind::Separator) {
            out.append(prefix + u"-"_s);
            continue;
        }
        out.append(prefix + entry.title);
        // Children take the full chain of titles as prefix, so a nested submenu would read "A > B
        // > C".
        out += lines(entry.children, prefix + entry.title + u" > "_s);
    }
    return out;
}

} // namespace

class TestItemMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With nothing registered and nothing moved, a plain file's menu in full.
    void plainFileMenuInOrder()
    {
        ItemMenuInputs in = inputs(fileItemAt(u"/d/b.txt"_s));
        // The whole menu is checked in order: there is no Move because no destinations are given,
        // no Expand because .txt is not an archive, and no Quick Actions because there is no image
        // and no shell action.
        in.canCompareWithHead = false;
        const QStringList expected{u"Open"_s,
                                   u"Show in File Manager"_s,
                                   u"Find Duplicates"_s,
                                   u"Analyze Storage"_s,
                                   u"Copy Path"_s,
                                   u"Pin to Sidebar"_s,
                                   u"Tags"_s,
                                   u"Tags > Red"_s,
                                   u"Tags > Orange"_s,
                                   u"Tags > Yellow"_s,
                                   u"Tags > Green"_s,
                                   u"Tags > Blue"_s,
                                   u"Tags > Purple"_s,
                                   u"Tags > Gray"_s,
                                   u"Tags > -"_s,
                                   u"Tags > Remove Tag"_s,
                                   u"-"_s,
                                   u"Compress “b.txt”"_s,
                                   u"-"_s,
                                   u"Rename and File from Contents…"_s,
                                   u"Rename…"_s,
                                   u"Duplicate"_s,
                                   u"Copy"_s,
                                   u"Move to Trash"_s,
                                   u"Get Info"_s};
        // Any new, dropped or reordered entry breaks this comparison of the full flattened list.
        QCOMPARE(lines(Browser::itemMenu(in)), expected);
    }

    // Which entries show, by what was clicked and what is selected.
    void entriesFollowTheClickAndTheSelection_data()
    {
        // Each row gives the inputs, titles that must appear and titles that must not; titles are
        // matched whole, submenu entries as "Title > Entry".
        QTest::addColumn<ItemMenuInputs>("in");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // The clicked b.txt lies outside the selection, so the targets are b.txt alone: titles
        // stay singular, and the two selected items are not offered for comparison.
        ItemMenuInputs outside = inputs(fileItemAt(u"/d/b.txt"_s));
        outside.selection = {u"/d/a.png"_s, u"/d/c.pdf"_s};
        outside.moveDestinations = {{u"/x"_s, u"x（/x）"_s}};
        QTest::newRow("right-click beside the selection acts on the item alone")
            << outside << QStringList{u"Move"_s, u"Compress “b.txt”"_s, u"Rename…"_s}
            << QStringList{u"Compare “a.png” and “c.pdf”"_s, u"Rename Items…"_s};

        // The clicked item is one of the three selected, so all three are targets and the titles
        // count them.
        ItemMenuInputs three = inputs(fileItemAt(u"/d/b.txt"_s));
        three.selection = {u"/d/a.png"_s, u"/d/b.txt"_s, u"/d/c.pdf"_s};
        three.moveDestinations = {{u"/x"_s, u"x（/x）"_s}};
        QTest::newRow("one of three selected counts them")
            << three << QStringList{u"Move 3 Items"_s, u"Compress 3 Items"_s, u"Rename Items…"_s}
            << QStringList{u"Move"_s, u"Compress “b.txt”"_s};

        // The selection lists c.pdf before a.png, yet the title names a.png first, following the
        // displayed list; with no destinations given, no Move entry appears either.
        ItemMenuInputs two = inputs(fileItemAt(u"/d/c.pdf"_s));
        two.selection = {u"/d/c.pdf"_s, u"/d/a.png"_s};
        QTest::newRow("two selected compare in display order")
            << two << QStringList{u"Compare “a.png” and “c.pdf”"_s}
            << QStringList{u"Move 2 Items"_s};

        // With b.txt clicked outside the selection, the targets shrink to b.txt and there is no
        // pair left to compare.
        ItemMenuInputs beside = inputs(fileItemAt(u"/d/b.txt"_s));
        beside.selection = {u"/d/c.pdf"_s, u"/d/a.png"_s};
        QTest::newRow("a third item compares nothing")
            << beside << QStringList{} << QStringList{u"Compare “a.png” and “c.pdf”"_s};

        // The sibling app and Add Under are made available here, so their absence in this row
        // comes from the item being a package, not from a missing service.
        ItemMenuInputs package = inputs(folder(u"/d/App.app"_s, true));
        package.siblingAppInstalled = true;
        package.addUnderId = QUuid::createUuid();
        package.addUnderName = u"Work"_s;
        QTest::newRow("a package is browsed as contents, not as a folder")
            << package << QStringList{u"Show Package Contents"_s}
            << QStringList{u"Open in New Tab"_s, u"Open in Ormistal"_s, u"Add Under “Work”"_s};

        ItemMenuInputs plainFolder = inputs(folder(u"/d/sub"_s));
        plainFolder.siblingAppInstalled = true;
        plainFolder.addUnderId = QUuid::createUuid();
        plainFolder.addUnderName = u"Work"_s;
        // A Git badge is set so that the missing diff entry shows folders never diff, even when
        // they are changed.
        plainFolder.gitBadge = Browser::GitBadge::Modified;
        QTest::newRow("a folder opens in tabs and the sibling, never diffs")
            << plainFolder
            << QStringList{u"Open in New Tab"_s, u"Open in Ormistal"_s, u"Add Under “Work”"_s}
            << QStringList{u"Show Package Contents"_s, u"Show Diff Against HEAD"_s};

        // inputs() leaves siblingAppInstalled unset, so this folder's menu has no entry for the
        // sibling app.
        ItemMenuInputs noSibling = inputs(folder(u"/d/sub"_s));
        QTest::newRow("no sibling installed, no entry")
            << noSibling << QStringList{} << QStringList{u"Open in Ormistal"_s};

        // The archive rows check that the extension is matched regardless of case, that .cbz
        // counts as an archive, and that .tar.gz gets no Expand.
        QTest::newRow("an archive in capitals expands")
            << inputs(fileItemAt(u"/d/A.ZIP"_s)) << QStringList{u"Expand"_s} << QStringList{};
        QTest::newRow("a comic archive expands")
            << inputs(fileItemAt(u"/d/a.cbz"_s)) << QStringList{u"Expand"_s} << QStringList{};
        QTest::newRow("a compressed tar does not")
            << inputs(fileItemAt(u"/d/a.tar.gz"_s)) << QStringList{} << QStringList{u"Expand"_s};

        ItemMenuInputs untracked = inputs(fileItemAt(u"/d/b.txt"_s));
        // An untracked file has no committed version, so it offers neither discard nor a diff
        // against HEAD.
        untracked.gitBadge = Browser::GitBadge::Untracked;
        QTest::newRow("untracked stages, never discards")
            << untracked << QStringList{u"Git: Stage Changes"_s}
            << QStringList{u"Git: Discard Changes…"_s, u"Show Diff Against HEAD"_s};

        ItemMenuInputs staged = inputs(fileItemAt(u"/d/b.txt"_s));
        staged.gitBadge = Browser::GitBadge::Modified;
        // Staged and modified together: the menu offers unstage, discard and diff, and no stage
        // entry.
        staged.staged = true;
        QTest::newRow("a staged change unstages and discards")
            << staged
            << QStringList{u"Git: Unstage Changes"_s, u"Git: Discard Changes…"_s,
                           u"Show Diff Against HEAD"_s}
            << QStringList{u"Git: Stage Changes"_s};

        // The two cloud rows differ only in downloaded, which decides between Download Now and
        // removing the download.
        QTest::newRow("a cloud placeholder downloads")
            << inputs(cloudFile(u"/d/f"_s, false)) << QStringList{u"Download Now"_s}
            << QStringList{u"Remove Download (Keep in Cloud)"_s};
        QTest::newRow("a downloaded cloud item evicts")
            << inputs(cloudFile(u"/d/f"_s, true))
            << QStringList{u"Remove Download (Keep in Cloud)"_s} << QStringList{u"Download Now"_s};
        QTest::newRow("a local item shows neither")
            << inputs(fileItemAt(u"/d/b.txt"_s)) << QStringList{}
            << QStringList{u"Download Now"_s, u"Remove Download (Keep in Cloud)"_s};

        ItemMenuInputs pinned = inputs(fileItemAt(u"/d/b.txt"_s));
        // Only the pinned flag changes, swapping the title of the same pinning entry.
        pinned.pinned = true;
        QTest::newRow("a pinned item unpins")
            << pinned << QStringList{u"Remove from Pinned"_s} << QStringList{u"Pin to Sidebar"_s};

        // With no presentations and reveal, compress and expand off, the entries that need them
        // go, while Open and the batch rename of the two selected items remain.
        ItemMenuInputs bare = inputs(fileItemAt(u"/d/a.zip"_s));
        bare.presentations = {};
        bare.canReveal = bare.canCompress = bare.canExpand = false;
        bare.selection = {u"/d/a.png"_s, u"/d/a.zip"_s};
        QTest::newRow("entries whose service is missing are left out")
            << bare << QStringList{u"Open"_s, u"Rename Items…"_s}
            << QStringList{u"Show in File Manager"_s,
                           u"Compress 2 Items"_s,
                           u"Expand"_s,
                           u"Get Info"_s,
                           u"Compare “a.png” and “a.zip”"_s,
                           u"Rename and File from Contents…"_s};
    }
    void entriesFollowTheClickAndTheSelection()
    {
        QFETCH(ItemMenuInputs, in);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QStringList menu = lines(Browser::itemMenu(in));
        // qPrintable names the failing title in the message, since the rows share one test body.
        for (const QString &title : present)
            QVERIFY2(menu.contains(title), qPrintable(title));
        for (const QString &title : absent)
            QVERIFY2(!menu.contains(title), qPrintable(title));
    }

    // Each entry carries the items it acts on: the quick actions only the images or the
    // PDFs among the targets, the rename from contents those it can read.
    void quickActionsTakeTheirKindOfTargets()
    {
        // The targets are a.png and b.txt: the image entries must take only the PNG, while
        // renaming from contents takes both.
        ItemMenuInputs in = inputs(fileItemAt(u"/d/a.png"_s));
        in.selection = {u"/d/a.png"_s, u"/d/b.txt"_s};
        QList<ItemMenuEntry> menu = Browser::itemMenu(in);
        QCOMPARE(BrowserTest::findEntry(menu, ItemCommand::ConvertToPNG)->paths,
                 QStringList{u"/d/a.png"_s});
        QCOMPARE(BrowserTest::findEntry(menu, ItemCommand::ResizeImages)->paths,
                 QStringList{u"/d/a.png"_s});
        // The resize entry carries the number 1920 along with its paths.
        QCOMPARE(BrowserTest::findEntry(menu, ItemCommand::ResizeImages)->number, 1920);
        QCOMPARE(BrowserTest::findEntry(menu, ItemCommand::RenameFromContents)->paths,
                 (QStringList{u"/d/a.png"_s, u"/d/b.txt"_s}));
        // No PDF is among the targets, so there is no combine entry.
        QVERIFY(!BrowserTest::findEntry(menu, ItemCommand::CombinePDFs));

        // One PDF combines with nothing; without images or shell actions there is no
        // submenu at all.
        in = inputs(fileItemAt(u"/d/c.pdf"_s));
        // A lone PDF is not combined, and with no image and no shell action the Quick Actions
        // submenu is left out entirely.
        QVERIFY(!lines(Browser::itemMenu(in)).contains(u"Quick Actions"_s));
        // Three targets, two of them PDFs: the title counts only the PDFs and the entry carries
        // them in selection order.
        in.selection = {u"/d/c.pdf"_s, u"/d/e.pdf"_s, u"/d/b.txt"_s};
        menu = Browser::itemMenu(in);
        QVERIFY(lines(menu).contains(u"Quick Actions > Combine PDFs (2 files)"_s));
        QCOMPARE(BrowserTest::findEntry(menu, ItemCommand::CombinePDFs)->paths,
                 (QStringList{u"/d/c.pdf"_s, u"/d/e.pdf"_s}));
    }

    // Shell actions need a name and a command; they follow the quick actions after a
    // separator, under the name the user gave them, and act on every target.
    void customActionsNeedANameAndACommand()
    {
        ItemMenuInputs in = inputs(fileItemAt(u"/d/a.png"_s));
        // Only the first action has both a name and a command; a command of spaces counts as
        // empty, and so does a null name.
        in.customActions = {{u"1"_s, u"Upload"_s, u"scp {files} host:"_s},
                            {u"2"_s, u"Empty"_s, u"  "_s},
                            {u"3"_s, QString(), u"ls"_s}};
        const QList<ItemMenuEntry> menu = Browser::itemMenu(in);
        const QStringList all = lines(menu);
        // The clicked PNG brings image quick actions, so a separator parts them from the shell
        // actions.
        QVERIFY(all.contains(u"Quick Actions > -"_s));
        QVERIFY(all.contains(u"Quick Actions > Upload"_s));
        QVERIFY(!all.contains(u"Quick Actions > Empty"_s));
        // The entry carries the action's id, not its name, as its argument.
        QCOMPARE(BrowserTest::findEntry(menu, ItemCommand::RunCustomAction)->argument, u"1"_s);

        in = inputs(fileItemAt(u"/d/b.txt"_s));
        in.customActions = {{u"1"_s, u"Upload"_s, u"scp"_s}};
        QCOMPARE(Browser::itemMenu(in).at(0).title, u"Open"_s);
        QVERIFY(lines(Browser::itemMenu(in)).contains(u"Quick Actions > Upload"_s));
        QVERIFY(!lines(Browser::itemMenu(in)).contains(u"Quick Actions > -"_s));
    }

    // The Move submenu comes first with one entry per destination, each moving all
    // targets there; the tag marks reflect the clicked item only.
    void moveAndTagEntriesCarryTheirArguments()
    {
        ItemMenuInputs in = inputs(fileItemAt(u"/d/b.txt"_s));
        in.selection = {u"/d/a.png"_s, u"/d/b.txt"_s};
        // Two destinations with display titles; tagColors lists the colours the clicked item
        // carries.
        in.moveDestinations = {{u"/p"_s, u"p（/p）"_s}, {u"/q"_s, u"q（/q）"_s}};
        in.tagColors = {6};
        const QList<ItemMenuEntry> menu = Browser::itemMenu(in);
        // Move comes first, counted over both targets, and a separator follows it.
        QCOMPARE(menu.at(0).title, u"Move 2 Items"_s);
        QCOMPARE(menu.at(1).kind, ItemMenuEntry::Kind::Separator);
        QCOMPARE(menu.at(0).children.size(), 2);
        QCOMPARE(menu.at(0).children.at(1).argument, u"/q"_s);
        // Each destination child carries its path as argument and every target as paths.
        QCOMPARE(menu.at(0).children.at(1).paths, (QStringList{u"/d/a.png"_s, u"/d/b.txt"_s}));
        const ItemMenuEntry *red = BrowserTest::findEntry(menu, ItemCommand::ToggleTag);
        QCOMPARE(red->title, u"Red"_s);
        QCOMPARE(red->number, 6);
        // The Red entry, number 6, is checked because the clicked item carries that colour.
        QCOMPARE(red->checked, std::optional(true));
    }
};

VEL_TEST_MAIN(TestItemMenu)
#include "test_item_menu.moc"
