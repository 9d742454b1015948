/*
 * Checks the sidebar's context menus and the commands their items carry, using the shared
 * fixture's store and tabs. shape flattens a built menu into one string, so a whole menu can be
 * compared at once, and find pulls out an action item by its command, searching through submenus.
 * The data-driven test compares shapes for each kind of row. The other two tests send items
 * through performOutlineCommand and then inspect the store, the tabs, and a host whose callbacks
 * record what they were asked to do.
 */
#include "sidebar/outline_menus.h"

#include "sidebar_fixture.h"
#include "testsupport/test_main.h"

using Sidebar::MenuEntry;
using Sidebar::OutlineCommand;

namespace {

// A menu as one line: item titles in English, "-" for separators, submenus in brackets.
QString shape(const QList<MenuEntry> &menu)
{
    QStringList parts;
    for (const MenuEntry &entry : menu) {
        // Only the Icons submenu is spelled out item by item. Any other submenu shows just its
        // title and child count, so a colour submenu with eight tints becomes "Change Color(8)".
        if (entry.kind == MenuEntry::Kind::Separator)
            parts << QStringLiteral("-");
        else if (entry.kind == MenuEntry::Kind::Submenu && entry.title == QLatin1String("Icons"))
            parts << QStringLiteral("Icons[%1]").arg(shape(entry.children));
        else if (entry.kind == MenuEntry::Kind::Submenu)
            parts << QStringLiteral("%1(%2)").arg(entry.title).arg(entry.children.size());
        else
            parts << entry.title;
    }
    // The pipe join gives an empty string for an empty menu, which is what the gone-folder row
    // expects.
    return parts.join(QLatin1Char('|'));
}

// Depth-first search that checks an entry before its children and returns the first Action
// carrying the command. Separators and submenus with a matching command are passed over, and
// nullptr comes back if nothing matches. The pointer refers into the caller's list, so it is
// usable only while that menu lives.
const MenuEntry *find(const QList<MenuEntry> &menu, OutlineCommand command)
{
    for (const MenuEntry &entry : menu) {
        if (entry.command == command && entry.kind == MenuEntry::Kind::Action)
            return &entry;
        if (const MenuEntry *deeper = find(entry.children, command))
            return deeper;
    }
    return nullptr;
}

} // namespace

// Each slot builds its own SidebarFixture, so no test sees another's changes to the store or tabs.
class TestOutlineMenus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menusHoldTheRightItems_data();
    void menusHoldTheRightItems();
    void commandsReachTheStoreAndTheHost();
    void unnestingMovesTheWholeSubtreeToTheEnd();
};

void TestOutlineMenus::menusHoldTheRightItems_data()
{
    QTest::addColumn<QString>("row"); // "empty", "A", "gone category", a folder, "gone folder"
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("sibling");
    QTest::addColumn<QString>("menu");
    // The counts in brackets are child counts: eight tints under Change Color and thirty symbols
    // under Change Icon.
    const QString icons = QStringLiteral("Icons[Change Color(8)|Change Icon(30)|Choose Image…]");
    // The rows expect Reset Icon only where a tint or a custom image was set before the menu was
    // built.
    const QString iconsReset =
        QStringLiteral("Icons[Change Color(8)|Change Icon(30)|Choose Image…|Reset Icon]");
    // Every folder menu is folderHead, then the Icons submenu, then the folder-only items, then
    // folderTail. The deep-folder row spells its tail out because the sibling flag adds an item
    // inside it.
    const QString folderHead = QStringLiteral("Open in New Tab|-|Rename…|");
    const QString folderTail =
        QStringLiteral("|-|Reveal in File Manager|Copy Path|-|Add Category…|-|Remove from Sidebar");
    QTest::newRow("empty area") << QStringLiteral("empty") << QString() << false
                                << QStringLiteral("Add Category…");
    QTest::newRow("plain category") << QStringLiteral("A") << QString() << false
                                    << QStringLiteral("Add Category…|-|Add Folder…|Rename…|") +
                                           icons + QStringLiteral("|-|Delete Category");
    QTest::newRow("category with only an image can be reset")
        << QStringLiteral("A") << QStringLiteral("category icon") << false
        << QStringLiteral("Add Category…|-|Add Folder…|Rename…|") + iconsReset +
               QStringLiteral("|-|Delete Category");
    // A category id that resolves to nothing still gets the full category menu. An unknown folder
    // id, in the last row, gives an empty menu instead.
    QTest::newRow("category that is gone")
        << QStringLiteral("gone category") << QString() << false
        << QStringLiteral("Add Category…|-|Add Folder…|Rename…|") + icons +
               QStringLiteral("|-|Delete Category");
    // Move Out of Parent is left out for a folder at the top of a category, since it has no parent
    // to leave.
    QTest::newRow("top-level folder cannot leave a parent")
        << QStringLiteral("one") << QString() << false
        << folderHead + icons + QStringLiteral("|Add Subfolder…") + folderTail;
    QTest::newRow("direct child with a tint")
        << QStringLiteral("one/x") << QStringLiteral("tint") << false
        << folderHead + iconsReset + QStringLiteral("|Add Subfolder…|Move Out of Parent") +
               folderTail;
    // With sibling true, one extra open item appears between Reveal in File Manager and Copy Path.
    QTest::newRow("deep folder with the sibling application")
        << QStringLiteral("one/x/deep") << QString() << true
        << folderHead + icons +
               QStringLiteral("|Add Subfolder…|Move Out of Parent|-|Reveal in File Manager|"
                              "Open in Ormistal|Copy Path|-|Add Category…|-|Remove from Sidebar");
    QTest::newRow("folder that is gone")
        << QStringLiteral("gone folder") << QString() << true << QString();
}

void TestOutlineMenus::menusHoldTheRightItems()
{
    QFETCH(QString, row);
    QFETCH(QString, setup);
    QFETCH(bool, sibling);
    // setup changes the store before the menu is built, so the builder sees the tint or the image.
    SidebarFixture f;
    if (setup == QLatin1String("tint"))
        f.store->setTint(f.id(qPrintable(row)), Core::SidebarTint::Red);
    // The icon must be a real image file on disk. setCategoryCustomIcon reports completion through
    // its callback, and VEL_TRY_VERIFY waits for set, so the menu is built only after the icon is
    // stored.
    if (setup == QLatin1String("category icon")) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::green);
        const QString file = f.tree.path(QStringLiteral("i.png"));
        image.save(file);
        bool set = false;
        QVERIFY(
            f.store->setCategoryCustomIcon(f.category(0), file, [&](bool done) { set = done; }));
        VEL_TRY_VERIFY(set);
    }
    QList<MenuEntry> menu;
    // row picks which builder to call. Any value not named here is read as a fixture folder path.
    if (row == QLatin1String("empty"))
        menu = Sidebar::emptyAreaMenu();
    else if (row == QLatin1String("A"))
        menu = Sidebar::categoryMenu(*f.store, f.category(0));
    else if (row == QLatin1String("gone category"))
        menu = Sidebar::categoryMenu(*f.store, QUuid::createUuid());
    else if (row == QLatin1String("gone folder"))
        menu = Sidebar::directoryMenu(*f.store, QUuid::createUuid(), sibling);
    else
        menu = Sidebar::directoryMenu(*f.store, f.id(qPrintable(row)), sibling);
    QTEST(shape(menu), "menu");
}

void TestOutlineMenus::commandsReachTheStoreAndTheHost()
{
    SidebarFixture f;
    QStringList calls;
    // The host records each call as text, so both the order and the arguments can be compared.
    // chooseImage returns no path, as a cancelled chooser does.
    Sidebar::OutlineCommandHost host;
    host.copyText = [&](const QString &t) { calls << QStringLiteral("copy ") + t; };
    host.remove = [&](const Core::RegisteredDirectory &d) {
        calls << QStringLiteral("remove ") + d.name();
    };
    host.chooseImage = [] { return std::optional<QString>(); };
    const QUuid two = f.id("two");
    const auto menu = Sidebar::directoryMenu(*f.store, two, false);

    // The colour items carry their tint; choosing one changes only the tint.
    const MenuEntry *colours = &menu[3].children[0];
    QCOMPARE(colours->children.size(), 8);
    // The fifth colour item carries the blue tint, and choosing it leaves the symbol untouched.
    Sidebar::performOutlineCommand(colours->children[4], *f.store, f.tabs, host);
    QCOMPARE(f.store->directory(two)->tint, std::optional(Core::SidebarTint::Blue));
    const MenuEntry *symbols = &menu[3].children[1];
    // The nineteenth symbol item names star.fill.
    Sidebar::performOutlineCommand(symbols->children[18], *f.store, f.tabs, host);
    QCOMPARE(f.store->directory(two)->symbolName, std::optional(QStringLiteral("star.fill")));
    // A cancelled image chooser changes nothing.
    Sidebar::performOutlineCommand(*find(menu, OutlineCommand::ChooseImage), *f.store, f.tabs,
                                   host);
    // The cancelled chooser leaves star.fill in place, so choosing nothing does not clear the
    // earlier symbol.
    QCOMPARE(f.store->directory(two)->symbolName, std::optional(QStringLiteral("star.fill")));

    Sidebar::performOutlineCommand(*find(menu, OutlineCommand::CopyPath), *f.store, f.tabs, host);
    Sidebar::performOutlineCommand(*find(menu, OutlineCommand::Remove), *f.store, f.tabs, host);
    // Copy and remove reach only the host. The removal callback receives the registered directory
    // itself, named two here.
    QCOMPARE(calls,
             (QStringList{QStringLiteral("copy ") + f.path("two"), QStringLiteral("remove two")}));

    Sidebar::performOutlineCommand(*find(menu, OutlineCommand::OpenInNewTab), *f.store, f.tabs,
                                   host);
    // Opening in a new tab adds a second tab beside the fixture's first one and makes it active,
    // with its root on two.
    QCOMPARE(f.tabs.tabs().size(), 2);
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(two));

    // An id that no longer resolves does nothing.
    f.store->deleteDirectory(two);
    Sidebar::performOutlineCommand(*find(menu, OutlineCommand::CopyPath), *f.store, f.tabs, host);
    QCOMPARE(calls.size(), 2);
}

void TestOutlineMenus::unnestingMovesTheWholeSubtreeToTheEnd()
{
    SidebarFixture f;
    const auto menu = Sidebar::directoryMenu(*f.store, f.id("one/x"), false);
    // An empty host is enough, because unnesting touches only the store. x moves to the end of A's
    // top level, keeps deep under it, and leaves y as one's only child.
    Sidebar::performOutlineCommand(*find(menu, OutlineCommand::Unnest), *f.store, f.tabs, {});
    QCOMPARE(f.topNames(0),
             (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("x")}));
    QCOMPARE(f.childNames("one/x"), QStringList{QStringLiteral("deep")});
    QCOMPARE(f.childNames("one"), QStringList{QStringLiteral("y")});
}

VEL_TEST_MAIN(TestOutlineMenus)
#include "test_outline_menus.moc"
