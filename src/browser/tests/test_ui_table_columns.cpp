/*
 * Checks how the file list table's columns start, change and persist. Tables builds one browser
 * over /r and hands out fresh FileListTable widgets over the same settings, so a second table()
 * call starts from whatever layout the first one wrote under TableColumnLayout::settingsKey().
 * shownOrder reads the header's visual order without hidden sections, and tests compare it against
 * defaultOrder. Other tests call TableColumnLayout's JSON decoding and resolving directly, read
 * the model's cell text for items whose status is unread, and check how names holding invisible or
 * line-breaking characters are shown.
 */
#include "../src/ui/file_list_table.h"
#include "../src/ui/file_table_model.h"
#include "../src/ui/icon_grid_model.h"
#include "../src/ui/table_column_layout.h"
#include "browser_fixture.h"
#include "core/byte_count.h"
#include "core/thumbnailer.h"

#include "testsupport/test_main.h"

#include <QHeaderView>
#include <QMenu>
#include <QTest>

using namespace BrowserTest;
using namespace Qt::StringLiterals;
using Browser::Ui::FileListTable;
using Browser::Ui::FileTableModel;
using Browser::Ui::TableColumnLayout;

namespace {

// Browsers made one after another over the same settings, as tabs opened later are.
struct Tables
{
    Fixture f;
    std::unique_ptr<Browser::FileBrowserView> view;

    Tables()
    {
        // One folder and one file are enough here, because the tests look at columns and not at
        // rows.
        f.disk[fsPath("/r")] = {item(fsPath("/r/a"), true), item(fsPath("/r/f"))};
        view = f.browser(fsPath("/r"), fsPath("/r"));
        // finishAll runs the queued listing, so tables made afterwards already have rows.
        view->reload(false);
        f.queue.finishAll();
    }

    std::unique_ptr<FileListTable> table()
    {
        // Each call makes a new table over the same view, the way a later tab would. The fixed
        // width gives the header room for its sections.
        auto made = std::make_unique<FileListTable>(*view);
        made->resize(800, 200);
        return made;
    }

    void store(const QByteArray &bytes)
    {
        // Writes raw bytes under the layout key, decodable or not, so tables made afterwards start
        // from them.
        f.settings.defaults.setValue(TableColumnLayout::settingsKey(), bytes);
    }
};

// The sections from left to right, hidden ones left out.
QList<int> shownOrder(const FileListTable &table)
{
    QList<int> order;
    const QHeaderView *header = table.horizontalHeader();
    // Visual positions are walked in order and mapped to logical indexes, so a moved section is
    // reported where it appears.
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            order.append(header->logicalIndex(visual));
    return order;
}

// Logical indexes of the columns shown by default, from left to right.
const QList<int> defaultOrder{FileTableModel::Name, FileTableModel::Modified, FileTableModel::Size};

} // namespace

class TestUiTableColumns : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsWithNameModifiedAndSize();
    void shownColumnSurvivesANewBrowser();
    void moveAndWidthSurviveANewBrowser();
    void nameColumnStaysFirstAndWide();
    void undecodableLayoutGivesTheDefault_data();
    void undecodableLayoutGivesTheDefault();
    void layoutRoundTrip();
    void cellsOfUnreadStatusAreBlank();
    void namesThatHideTheirEndShowWhatTheyHold();
};

void TestUiTableColumns::startsWithNameModifiedAndSize()
{
    Tables t;
    auto table = t.table();
    QCOMPARE(shownOrder(*table), defaultOrder);
    // Widths of the two optional columns shown by default; Name is checked separately because its
    // width follows the table's width.
    QCOMPARE(table->horizontalHeader()->sectionSize(FileTableModel::Modified), 140);
    QCOMPARE(table->horizontalHeader()->sectionSize(FileTableModel::Size), 90);
    // Nothing is written until the user changes something.
    QVERIFY(!t.f.settings.defaults.hasStoredValue(TableColumnLayout::settingsKey()));

    // The header's menu lists the four optional columns, shown ones checked.
    std::unique_ptr<QMenu> menu(table->columnMenu());
    QStringList checked;
    for (QAction *action : menu->actions())
        if (action->isChecked())
            checked.append(action->text());
    QCOMPARE(menu->actions().size(), 4);
    // Checked entries come back in menu order: Modified first, then Size.
    QCOMPARE(checked,
             (QStringList{
                 table->model()->headerData(FileTableModel::Modified, Qt::Horizontal).toString(),
                 table->model()->headerData(FileTableModel::Size, Qt::Horizontal).toString()}));
}

void TestUiTableColumns::shownColumnSurvivesANewBrowser()
{
    Tables t;
    {
        auto table = t.table();
        std::unique_ptr<QMenu> menu(table->columnMenu());
        menu->actions().at(3)->trigger(); // Kind
        QVERIFY(!table->isColumnHidden(FileTableModel::Kind));
        // Kind starts hidden, so a width above zero shows that it got a usable width when it was
        // shown.
        QVERIFY(table->horizontalHeader()->sectionSize(FileTableModel::Kind) > 0);
        table->setColumnShown(FileTableModel::Modified, false);
        table->setColumnShown(FileTableModel::Name, false); // refused
        QVERIFY(!table->isColumnHidden(FileTableModel::Name));
    }
    // Leaving the block destroyed the first table; this one reads the layout written when its
    // columns changed.
    auto again = t.table();
    QCOMPARE(shownOrder(*again),
             (QList<int>{FileTableModel::Name, FileTableModel::Size, FileTableModel::Kind}));
    // Kind comes back at 120, the width the stored layout carries for it.
    QCOMPARE(again->horizontalHeader()->sectionSize(FileTableModel::Kind), 120);
    // The hidden column keeps its width for when it shows again.
    again->setColumnShown(FileTableModel::Modified, true);
    QCOMPARE(again->horizontalHeader()->sectionSize(FileTableModel::Modified), 140);
}

void TestUiTableColumns::moveAndWidthSurviveANewBrowser()
{
    Tables t;
    {
        auto table = t.table();
        QHeaderView *header = table->horizontalHeader();
        // Size moves to visual position 1, between Name and Modified, and then gets a new width;
        // both changes are stored.
        header->moveSection(header->visualIndex(FileTableModel::Size), 1);
        header->resizeSection(FileTableModel::Size, 150);
    }
    auto again = t.table();
    QCOMPARE(shownOrder(*again),
             (QList<int>{FileTableModel::Name, FileTableModel::Size, FileTableModel::Modified}));
    QCOMPARE(again->horizontalHeader()->sectionSize(FileTableModel::Size), 150);
    // resolved() lists only the optional columns, so its first entry is the moved Size column
    // under its stored id "size".
    QCOMPARE(again->columnLayout().resolved().first().id, QStringLiteral("size"));
}

void TestUiTableColumns::nameColumnStaysFirstAndWide()
{
    Tables t;
    auto table = t.table();
    QHeaderView *header = table->horizontalHeader();
    // Dragging Name away from the front, or dragging another section onto the front, leaves the
    // shown order unchanged.
    header->moveSection(0, 2);
    QCOMPARE(shownOrder(*table), defaultOrder);
    header->moveSection(header->visualIndex(FileTableModel::Size), 0);
    QCOMPARE(shownOrder(*table), defaultOrder);

    // A narrow table scrolls sideways rather than squeezing the names.
    table->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.get(), TestSupport::hangGuardMs));
    // At 300 pixels the sections cannot all fit, so Name keeps at least its minimum width and the
    // table scrolls sideways.
    table->resize(300, 200);
    VEL_TRY_VERIFY(header->sectionSize(FileTableModel::Name) >= FileListTable::minimumNameWidth);
    table->resize(900, 200);
    // With room to spare, Name takes the extra width: at 900 pixels it exceeds 500, well over the
    // 140 and 90 of the other two columns.
    VEL_TRY_VERIFY(header->sectionSize(FileTableModel::Name) > 500);
}

void TestUiTableColumns::undecodableLayoutGivesTheDefault_data()
{
    // Each row breaks the format in one way: bytes that are not JSON, the wrong top-level type, a
    // missing columns key, an id outside the optional columns, a repeated id, text for visible, a
    // width out of range, or an entry that is not an object.
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n\x1a\n garbage");
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("no columns") << QByteArray(R"({"cols":[]})");
    QTest::newRow("unknown column")
        << QByteArray(R"({"columns":[{"id":"name","visible":false,"width":100}]})");
    QTest::newRow("twice") << QByteArray(R"({"columns":[{"id":"kind","visible":true,"width":100},)"
                                         R"({"id":"kind","visible":true,"width":100}]})");
    QTest::newRow("text for visible")
        << QByteArray(R"({"columns":[{"id":"kind","visible":"yes","width":100}]})");
    QTest::newRow("huge width") << QByteArray(
        R"({"columns":[{"id":"kind","visible":true,"width":1e12}]})");
    QTest::newRow("negative width")
        << QByteArray(R"({"columns":[{"id":"kind","visible":true,"width":-5}]})");
    QTest::newRow("entry not an object") << QByteArray(R"({"columns":["kind"]})");
}

void TestUiTableColumns::undecodableLayoutGivesTheDefault()
{
    QFETCH(QByteArray, stored);
    Tables t;
    t.store(stored);
    // Decoding refuses the whole layout rather than keeping its valid parts, and load falls back
    // to a default-constructed layout.
    QVERIFY(!TableColumnLayout::fromJson(stored));
    QCOMPARE(TableColumnLayout::load(t.f.settings.defaults), TableColumnLayout{});
    auto table = t.table();
    QCOMPARE(shownOrder(*table), defaultOrder);
    // The next change writes over it.
    table->setColumnShown(FileTableModel::Kind, true);
    QVERIFY(
        TableColumnLayout::fromJson(t.f.settings.defaults.data(TableColumnLayout::settingsKey())));
}

void TestUiTableColumns::layoutRoundTrip()
{
    TableColumnLayout layout;
    // Only two of the four optional columns are given; created and size are left out.
    layout.columns = {{QStringLiteral("kind"), true, 200}, {QStringLiteral("modified"), false, 80}};
    QCOMPARE(TableColumnLayout::fromJson(layout.toJson()), layout);
    // Columns the layout leaves out follow in their default order and state.
    const auto resolved = layout.resolved();
    // The given columns come first in their stored order, followed by the left-out ones: kind,
    // modified, created, size.
    QCOMPARE(resolved.size(), 4);
    QCOMPARE(resolved.at(2), TableColumnLayout::defaultColumns().at(1)); // created, hidden
    QCOMPARE(resolved.at(3), TableColumnLayout::defaultColumns().at(2)); // size
    // An empty "columns" array still decodes, to the default layout; the refused "no columns" row
    // above used a different key.
    QCOMPARE(TableColumnLayout::fromJson(R"({"columns":[]})"), TableColumnLayout{});
}

// Names listed before their status show no size and no dates (not "Zero bytes", not
// 1970, not "--" as if the file had none); their kind and folder flag show.
void TestUiTableColumns::cellsOfUnreadStatusAreBlank()
{
    Fixture f;
    // Builds an item whose status has not been read: size -1 and statusKnown false, with the kind
    // filled in, so only the size and date cells should go blank.
    const auto unread = [](const char *path, bool folder) {
        Core::FileItem::Fields fields = item(fsPath(path), folder).fields();
        fields.size = -1;
        fields.kind = folder ? QStringLiteral("Folder") : QStringLiteral("Text");
        fields.statusKnown = false;
        return Core::FileItem(fields);
    };
    // A read file with size 0 and modification time 0 must show zero bytes and the zero date, not
    // blanks.
    Core::FileItem::Fields read = item(fsPath("/r/c"), false, 0).fields();
    read.modified = 0;
    f.disk[fsPath("/r")] = {unread("/r/a", false), unread("/r/b", true), Core::FileItem(read),
                            item(fsPath("/r/d"), true)};
    auto view = f.browser(fsPath("/r"), fsPath("/r"));
    view->reload(false);
    f.queue.finishAll();
    FileTableModel model(*view);
    const auto cells = [&](int row) {
        QStringList texts;
        for (int column : {FileTableModel::Size, FileTableModel::Modified, FileTableModel::Created,
                           FileTableModel::Kind})
            texts << model.index(row, column).data().toString();
        return texts;
    };
    QCOMPARE(cells(0), (QStringList{QString(), QString(), QString(), QStringLiteral("Text")}));
    QCOMPARE(cells(1), (QStringList{QString(), QString(), QString(), QStringLiteral("Folder")}));
    QCOMPARE(cells(2).at(0), Core::formatByteCount(0));
    QCOMPARE(cells(2).at(1), Core::FileItem::dateText(0));
    // The read folder /r/d shows "--" for its size and both dates, unlike the unread rows.
    QCOMPARE(cells(3).mid(0, 3),
             (QStringList{QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--")}));
    // The unread folder still accepts drops, because its folder flag is known before its status.
    QVERIFY(model.flags(model.index(1, FileTableModel::Name)) & Qt::ItemIsDropEnabled);
    // Thumbnails are keyed by the modification time: none is asked for before it is read.
    Core::Thumbnailer thumbnails{[](const QString &, int) { return std::optional<QImage>(); }, 1};
    Browser::Ui::ItemPicturesModel pictures(*view, &thumbnails, nullptr);
    (void)pictures.picture(view->listing().items().at(0), 32, 1);
    // Row 0 has no modification time yet, so no thumbnail request is queued for it; the read item
    // at row 2 queues one.
    QCOMPARE(thumbnails.pending(), 0);
    (void)pictures.picture(view->listing().items().at(2), 32, 1);
    QCOMPARE(thumbnails.pending(), 1);
}

// A name whose override would show "photo\u202Egpj.exe" as "photoexe.jpg", or whose line
// break would hide its end, shows each such character as a mark in the list and the
// icons; renaming starts from the name as it is on the disk.
void TestUiTableColumns::namesThatHideTheirEndShowWhatTheyHold()
{
    Fixture f;
    // One name holds a right-to-left override, the other a line feed.
    f.disk[fsPath("/r")] = {item(fsPath("/r/photo\u202Egpj.exe")), item(fsPath("/r/a\nb.txt"))};
    auto view = f.browser(fsPath("/r"), fsPath("/r"));
    view->reload(false);
    f.queue.finishAll();
    FileTableModel table(*view);
    Core::Thumbnailer thumbnails{[](const QString &, int) { return std::optional<QImage>(); }, 1};
    Browser::Ui::ItemPicturesModel icons(*view, &thumbnails, nullptr);
    QStringList shown;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QModelIndex name = table.index(row, FileTableModel::Name);
        shown << name.data().toString();
        // The icon grid shows the same marked text as the list's Name cell.
        QCOMPARE(icons.index(row).data().toString(), name.data().toString());
        // EditRole returns the listing's raw name, not the marked one.
        QCOMPARE(name.data(Qt::EditRole).toString(), view->listing().items().at(row).name());
    }
    // Rows follow the listing's order, so the shown names are sorted before they are compared.
    shown.sort();
    // Each hiding character is shown as U+FFFD, the replacement character.
    QCOMPARE(shown, (QStringList{u"a\uFFFDb.txt"_s, u"photo\uFFFDgpj.exe"_s}));
}

VEL_TEST_MAIN(TestUiTableColumns)
#include "test_ui_table_columns.moc"
