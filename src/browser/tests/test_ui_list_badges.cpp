/*
 * Checks the list view's name-cell badges: tag dots and Git marks drawn from a fake working tree,
 * their placement and tooltip, and the fixed letter and colour of each Git badge. The Tree fixture
 * has a fake git that reads its status output from a shared buffer. Tests rewrite that buffer, or
 * the fake disk, and then reload, to check that the table updates rows in place with dataChanged
 * instead of resetting. No Git answer or listing arrives until a test calls finishAll on the
 * queue.
 */
#include "../src/ui/file_table_model.h"
#include "../src/ui/icon_grid_model.h"
#include "../src/ui/name_badges.h"
#include "../src/ui/outline_view.h"
#include "browser/git_status_model.h"
#include "browser_fixture.h"
#include "core/file_tags.h"
#include "core/localized_text.h"
#include "core/monospaced_font.h"

#include "testsupport/test_main.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using namespace BrowserTest;
using Browser::GitBadge;
using Browser::Ui::FileTableModel;
using Browser::Ui::NameBadges;
using Browser::Ui::OutlineView;

namespace {

// Builds a one-byte file whose name and file name are both the last path segment, carrying the
// given tag names.
Core::FileItem tagged(const QString &path, const QStringList &tags)
{
    Core::FileItem::Fields f;
    f.path = path;
    f.fileName = f.name = path.section(QLatin1Char('/'), -1);
    f.size = 1;
    f.tagNames = tags;
    return Core::FileItem(f);
}

// /r is a working tree: README.md changed, todo.txt untracked with six tags, new.txt
// renamed, docs holding a changed file, plain.txt untouched. Git answers only once the
// test lets the background work run.
struct Tree
{
    Fixture f;
    std::unique_ptr<Browser::FileBrowserView> view;
    std::unique_ptr<OutlineView> table;
    // NUL-separated status output; the length is given explicitly because the literal holds
    // embedded NULs. Traced: 13 + 12 + 11 + 8 + 18 bytes gives 62, counting the final NUL. The
    // rename entry names new.txt first and old.txt as its own field. The shared pointer lets a
    // test rewrite what the fake git returns.
    std::shared_ptr<QByteArray> porcelain = std::make_shared<QByteArray>(
        " M README.md\0?? todo.txt\0R  new.txt\0old.txt\0 M docs/inner.txt\0", 62);

    Tree()
    {
        // The lambda holds its own copy of the shared pointer, so later rewrites of the buffer are
        // seen. The command starts two past "-C", which skips the flag and its directory; without
        // "-C", indexOf gives -1 and only the first argument is dropped.
        f.git = [porcelain = porcelain](const QStringList &arguments) -> Core::Result<QByteArray> {
            const QStringList command = arguments.mid(arguments.indexOf(QStringLiteral("-C")) + 2);
            const QString verb = command.join(QLatin1Char(' '));
            if (verb == QStringLiteral("rev-parse --show-toplevel"))
                return QByteArray("/r\n");
            if (verb == QStringLiteral("rev-parse --abbrev-ref HEAD"))
                return QByteArray("master\n");
            if (command.value(0) == QStringLiteral("status"))
                return *porcelain;
            // Any other Git command fails with exit code 1.
            return Core::fail(QStringLiteral("no"), 1);
        };
        // plain.txt is kept last, because tagsThatArriveLaterRedrawTheRowsInPlace replaces
        // entries.last().
        f.disk[fsPath("/r")] = {
            item(fsPath("/r/docs"), true), item(fsPath("/r/README.md")),
            tagged(fsPath("/r/todo.txt"),
                   {QStringLiteral("Red"), QStringLiteral("Orange"), QStringLiteral("Work"),
                    QStringLiteral("Blue"), QStringLiteral("Green"), QStringLiteral("Purple")}),
            item(fsPath("/r/new.txt")), item(fsPath("/r/plain.txt"))};
        view = f.browser(fsPath("/r"), fsPath("/r"));
        view->appear();
        table = std::make_unique<OutlineView>(*view);
        table->resize(700, 300);
    }

    int row(const char *path) const
    {
        // Maps a short path through fsPath to its row in the table model.
        return static_cast<FileTableModel *>(table->model())->rowOf(fsPath(path));
    }

    NameBadges badges(const char *path) const
    {
        // Reads the badges from the Name column through BadgesRole, converted to NameBadges.
        return table->model()
            ->index(row(path), FileTableModel::Name)
            .data(FileTableModel::BadgesRole)
            .value<NameBadges>();
    }
};

} // namespace

class TestUiListBadges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nameCellsCarryTagDotsAndGitMarks();
    void gitStatusRedrawsTheNames();
    void tagsThatArriveLaterRedrawTheRowsInPlace();
    void marksFollowTheNameAndExplainThemselves();
    void lettersAndColoursOfEveryBadge();
};

void TestUiListBadges::nameCellsCarryTagDotsAndGitMarks()
{
    Tree t;
    t.f.queue.finishAll();
    QVERIFY(t.view->gitStatus().status());

    // The expected dots are the first four tags in the order given: Red, Orange, Work and Blue.
    // The empty QColor stands for Work, and Green and Purple are left out.
    const NameBadges todo = t.badges("/r/todo.txt");
    // Four of the six tags; a tag without a colour of its own draws in the secondary colour.
    QCOMPARE(todo.tagDots,
             (QList<QColor>{*Core::FileTags::color(QStringLiteral("Red")),
                            *Core::FileTags::color(QStringLiteral("Orange")), QColor(),
                            *Core::FileTags::color(QStringLiteral("Blue"))}));
    QCOMPARE(todo.git, GitBadge::Untracked);
    // The help text is "Git: " followed by the badge's title.
    QCOMPARE(todo.gitHelp(), QStringLiteral("Git: ") + Browser::gitBadgeTitle(GitBadge::Untracked));

    const NameBadges readme = t.badges("/r/README.md");
    QVERIFY(readme.tagDots.isEmpty());
    // " M" in the status output gives Modified, and a plain file does not carry the changes-inside
    // dot.
    QCOMPARE(readme.git, GitBadge::Modified);
    QVERIFY(!readme.changesInside);

    const NameBadges renamed = t.badges("/r/new.txt");
    // The new name carries Renamed; old.txt is not in the listing, so nothing shows it.
    QCOMPARE(renamed.git, GitBadge::Renamed);
    QCOMPARE(renamed.gitHelp(),
             QStringLiteral("Git: ") + Browser::gitBadgeTitle(GitBadge::Renamed));

    // A folder with changes inside but no badge of its own gets the dot.
    const NameBadges docs = t.badges("/r/docs");
    QVERIFY(!docs.git);
    // The modified docs/inner.txt marks its parent folder.
    QVERIFY(docs.changesInside);
    QCOMPARE(docs.gitHelp(),
             QStringLiteral("Git: ") + Core::localizedText(QStringLiteral("中に変更があります"),
                                                           QStringLiteral("contains changes")));

    // plain.txt has neither tags nor a status entry, so its badges are empty.
    QVERIFY(t.badges("/r/plain.txt").isEmpty());
    // Only the name column carries marks.
    QVERIFY(!t.table->model()
                 ->index(t.row("/r/todo.txt"), FileTableModel::Size)
                 .data(FileTableModel::BadgesRole)
                 .isValid());
}

void TestUiListBadges::gitStatusRedrawsTheNames()
{
    Tree t;
    t.f.queue.finishAll();
    QCOMPARE(t.badges("/r/README.md").git, GitBadge::Modified);
    // The change is committed; the listing stays as it was.
    *t.porcelain = QByteArray("?? todo.txt\0", 12);
    QSignalSpy changed(t.table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(t.table->model(), &QAbstractItemModel::modelReset);
    t.view->gitStatus().refresh(fsPath("/r"), true);
    t.f.queue.finishAll();
    // The rows stay, and the badges change through dataChanged. The third signal argument is the
    // list of roles, which must include BadgesRole.
    QVERIFY(reset.isEmpty());
    QVERIFY(std::any_of(changed.cbegin(), changed.cend(), [](const QList<QVariant> &args) {
        return args.at(2).value<QList<int>>().contains(FileTableModel::BadgesRole);
    }));
    QVERIFY(!t.badges("/r/README.md").git);
    QVERIFY(!t.badges("/r/docs").changesInside);
    QCOMPARE(t.badges("/r/todo.txt").git, GitBadge::Untracked);
}

// A listing that differs only in details (here the tags of a large folder, read after it
// showed) keeps the rows: the table keeps its place and selection instead of starting over.
void TestUiListBadges::tagsThatArriveLaterRedrawTheRowsInPlace()
{
    Tree t;
    t.f.queue.finishAll();
    // The pictures model sees the same change; only its new pictures concern the table.
    Browser::Ui::ItemPicturesModel pictures(*t.view, nullptr, nullptr);
    t.table->setPictures(&pictures);
    t.view->selection().set({fsPath("/r/plain.txt")});
    t.table->verticalScrollBar()->setValue(t.table->verticalScrollBar()->maximum());
    const int scrolled = t.table->verticalScrollBar()->value();
    QList<Core::FileItem> &entries = t.f.disk[fsPath("/r")];
    // The same path with a Green tag added, so the set of paths is unchanged and only details
    // differ.
    entries.last() = tagged(fsPath("/r/plain.txt"), {QStringLiteral("Green")});
    QSignalSpy changed(t.table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(t.table->model(), &QAbstractItemModel::modelReset);
    t.view->reload(true);
    t.f.queue.finishAll();
    QVERIFY(reset.isEmpty());
    // Whole-table changes only, never one per row.
    QVERIFY(!changed.isEmpty());
    const int rows = t.table->model()->rowCount();
    // Each change must cover every row, from the first to the last. For n rows that is (n − 1) − 0
    // + 1 = n.
    for (const QList<QVariant> &change : std::as_const(changed))
        QCOMPARE(change.at(1).toModelIndex().row() - change.at(0).toModelIndex().row() + 1, rows);
    QCOMPARE(t.badges("/r/plain.txt").tagDots,
             QList<QColor>{*Core::FileTags::color(QStringLiteral("Green"))});
    // The selection and the scroll position survive because the model was not reset.
    QCOMPARE(t.table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(t.table->verticalScrollBar()->value(), scrolled);
    // A new entry is a new set of rows.
    entries.append(item(fsPath("/r/added.txt")));
    t.view->reload(true);
    t.f.queue.finishAll();
    QCOMPARE(reset.size(), 1);
}

void TestUiListBadges::marksFollowTheNameAndExplainThemselves()
{
    Tree t;
    t.f.queue.finishAll();
    t.table->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.table.get(), TestSupport::hangGuardMs));

    const int todo = t.row("/r/todo.txt");
    // Returns the rectangles of the row's tag dots and Git mark, plus their union in whole.
    const auto layout = t.table->badgeLayout(todo);
    const QRect cell = t.table->visualRect(t.table->model()->index(todo, FileTableModel::Name));
    QCOMPARE(layout.dots.size(), 4);
    for (const QRect &dot : layout.dots)
        QCOMPARE(dot.size(), QSize(8, 8));
    // QRect::right() is left + width − 1, so this counts the empty pixels between the first two
    // dots, here 2.
    QCOMPARE(layout.dots.at(1).left() - layout.dots.at(0).right() - 1, 2);
    const int nameWidth = t.table->fontMetrics().horizontalAdvance(QStringLiteral("todo.txt"));
    // After the icon and the name, well inside the cell.
    QVERIFY(layout.dots.first().left() > cell.left() + nameWidth);
    QVERIFY(layout.dots.first().left() < cell.left() + nameWidth + 80);
    QVERIFY(layout.git.left() > layout.dots.last().right());
    QVERIFY(cell.contains(layout.git));

    // A tooltip event at the centre of the Git mark, given in both viewport and global
    // coordinates. The comparison is retried because the tooltip may appear on a later turn.
    QHelpEvent help(QEvent::ToolTip, layout.git.center(),
                    t.table->viewport()->mapToGlobal(layout.git.center()));
    QCoreApplication::sendEvent(t.table->viewport(), &help);
    VEL_TRY_COMPARE(QToolTip::text(),
                    QStringLiteral("Git: ") + Browser::gitBadgeTitle(GitBadge::Untracked));

    const auto dot = t.table->badgeLayout(t.row("/r/docs"));
    QVERIFY(dot.dots.isEmpty());
    // docs has no letter, so its git rectangle holds only the 5×5 changes dot.
    QCOMPARE(dot.git.size(), QSize(5, 5));
    // A row without badges lays out a zero-width area.
    QVERIFY(t.table->badgeLayout(t.row("/r/plain.txt")).whole.width() == 0);
}

void TestUiListBadges::lettersAndColoursOfEveryBadge()
{
    // Expected letter and colour per badge. Untracked shares Added's colour, Conflicted shares
    // Deleted's, and Modified uses the changes colour.
    const struct
    {
        GitBadge badge;
        const char *letter;
        QColor color;
    } cases[] = {
        {GitBadge::Modified, "M", NameBadges::changesColor()},
        {GitBadge::Untracked, "U", NameBadges::color(GitBadge::Added)},
        {GitBadge::Added, "A", QColor(52, 199, 89)},
        {GitBadge::Deleted, "D", QColor(255, 59, 48)},
        {GitBadge::Renamed, "R", QColor(50, 173, 230)},
        {GitBadge::Conflicted, "!", NameBadges::color(GitBadge::Deleted)},
    };
    for (const auto &c : cases) {
        QCOMPARE(NameBadges::letter(c.badge), QString::fromLatin1(c.letter));
        QCOMPARE(NameBadges::color(c.badge), c.color);
    }
    // The letters must be drawn in a bold, monospaced font.
    QVERIFY(NameBadges::letterFont().bold());
    QVERIFY(Core::isMonospaced(NameBadges::letterFont()));
}

VEL_TEST_MAIN(TestUiListBadges)
#include "test_ui_list_badges.moc"
