/*
 * Checks the real browser part inside windows built by WindowFixture. It covers clipboard copy,
 * cut and paste, trash with undo, inline rename, drops on rows, columns and search results, and
 * the terminal path insert. It also covers routing of commands to one window, the permanent-delete
 * confirmation, the path bar, arrow-key disclosure and the duplicate report. BrowserWindow
 * installs the fixture's browser maker before making its window, so the tab shows a real file list
 * named fileListTable. It also posts each command with its own window as the object. Effects are
 * checked on the fixture's tree on disk, and anything that lands on a later turn is waited for
 * with the VEL_TRY macros.
 */
#include "app/app_settings.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/fake_sound.h"
#include "testsupport/file_drag.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/browser_part.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

using TestSupport::WindowFixture;

namespace {

// Drops `path` at a point of a view's viewport as a person's drag would, resting there
// first: the action the source is told at the drop, or Qt::ActionMask when it was told
// another while the drag rested (the two must agree).
Qt::DropAction dropOn(QWidget *viewport, QPoint at, const QString &path)
{
    // Offers both copy and move, as a file manager's drag would; the outcome reports the action
    // the view chose while the drag rested and the one it chose at the drop.
    const TestSupport::DragOutcome outcome = TestSupport::dragFiles(
        viewport, at, {QUrl::fromLocalFile(path)}, Qt::CopyAction | Qt::MoveAction);
    // For example, Move while resting and Move at the drop gives Move; Ignore while resting but
    // Move at the drop gives ActionMask. No test expects that value, so any disagreement fails the
    // comparison.
    return outcome.hovered == outcome.dropped ? outcome.dropped : Qt::ActionMask;
}

// A window showing one folder of the fixture's tree in the real browser.
struct BrowserWindow
{
    // Held by reference, so the fixture must outlive this helper.
    WindowFixture &fixture;
    std::unique_ptr<Window::Ui::MainWindow> window;
    QTableView *table = nullptr;

    BrowserWindow(WindowFixture &f, const QString &folder) : fixture(f)
    {
        // Set before the window is made so the window built next gets a real browser view.
        f.services.parts.makeBrowserView = Window::browserMaker(f.services);
        // Starts with no saved tabs, so the tab shown is the one opened on the next line.
        window = f.makeWindow(App::BrowserTabsModel::Restore::Nothing);
        WindowFixture::tabsOf(window.get()).showUnregisteredFolder(folder);
        window->show();
        // Null if no file list was made; the routing test checks both tables before going on.
        table = window->findChild<QTableView *>(QStringLiteral("fileListTable"));
    }

    QStringList names() const
    {
        QStringList shown;
        // Reads the first column of every row in model order, which is the order the tests compare
        // against.
        for (int row = 0; row < table->model()->rowCount(); ++row)
            shown.append(table->model()->index(row, 0).data().toString());
        return shown;
    }

    // Gives -1 for a name that is not shown, and selectRow then selects no row.
    int rowOf(const QString &name) const { return int(names().indexOf(name)); }

    void select(const QString &name)
    {
        table->selectRow(rowOf(name));
        // Gives the list the keyboard along with its selection, as a click on the row would.
        table->setFocus();
    }

    void post(const QString &command)
    {
        // Naming the window as the object sends the command to this window's browser whichever
        // window is key.
        fixture.post(command, static_cast<QObject *>(window.get()));
    }
};

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void copyThenPasteCopiesTheFile();
    void cutFromAnotherFileManagerPastesAsAMove();
    void trashIsUndoneByTheWindowsUndo();
    void inlineRenameCommitsExactlyOnce();
    void dropOnAFolderRowMoves();
    void pathWithAControlCharacterIsNotTyped();
    void commandReachesOnlyTheBrowserOfItsWindow();
    void deleteImmediatelyAsksFirst();
    void pathBarSegmentGoesToAnAncestor();
    void arrowKeysOpenAndCloseAFolderInPlace();
    void dropAmongSearchResultsIsRefused();
    void aDragRefusedWhereItEntersMovesOnToAFolderThatTakesIt();
    void dropOnAColumnsEmptyPartMovesIntoItsFolder();
    void aDuplicateTrashedFromTheReportLeavesIt();
};

void TestBrowser::copyThenPasteCopiesTheFile()
{
    WindowFixture f;
    f.tree.file(QStringLiteral("docs/a.txt"), "a");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    QVERIFY(WindowFixture::activate(b.window.get()));
    VEL_TRY_COMPARE(b.names(), QStringList{QStringLiteral("a.txt")});
    b.select(QStringLiteral("a.txt"));
    b.post(Core::Names::tessalineCopy);
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(clip->urls().size(), 1);
    // Besides the URL, the clipboard must carry the gnome-copied-files format marked as a copy,
    // which other file managers read.
    QVERIFY(clip->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));
    b.post(Core::Names::tessalinePaste);
    // Pasting into the same folder never overwrites: the copy of a.txt takes the free name "a
    // 2.txt".
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("docs/a 2.txt")));
    VEL_TRY_COMPARE(b.names(), (QStringList{QStringLiteral("a 2.txt"), QStringLiteral("a.txt")}));
    // The pasted file ends up selected, and "a 2.txt" is listed before "a.txt", so it is row 0.
    VEL_TRY_COMPARE(b.table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(b.table->selectionModel()->selectedRows().first().row(), 0);
}

// Another file manager's cut moves the files here, never over a taken name, and the
// used-up cut leaves the clipboard.
void TestBrowser::cutFromAnotherFileManagerPastesAsAMove()
{
    WindowFixture f;
    f.tree.file(QStringLiteral("docs/a.txt"), "here");
    const QString cut = f.tree.file(QStringLiteral("elsewhere/a.txt"), "cut");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    QVERIFY(WindowFixture::activate(b.window.get()));
    VEL_TRY_COMPARE(b.names(), QStringList{QStringLiteral("a.txt")});
    // The clipboard takes ownership of this QMimeData once it is set, so it is not deleted here.
    auto *clip = new QMimeData;
    clip->setData(QStringLiteral("x-special/gnome-copied-files"),
                  "cut\n" + QUrl::fromLocalFile(cut).toEncoded());
    QGuiApplication::clipboard()->setMimeData(clip);
    b.select(QStringLiteral("a.txt"));
    b.post(Core::Names::tessalinePaste);
    // The taken name a.txt keeps its own content; the moved file arrives as "a 2.txt" and leaves
    // its old folder.
    VEL_TRY_COMPARE(f.tree.read(QStringLiteral("docs/a 2.txt")), QByteArray("cut"));
    QCOMPARE(f.tree.read(QStringLiteral("docs/a.txt")), QByteArray("here"));
    QVERIFY(!f.tree.exists(QStringLiteral("elsewhere/a.txt")));
    const auto holdsTheCut = [] {
        const QMimeData *now = QGuiApplication::clipboard()->mimeData();
        return now && now->hasFormat(QStringLiteral("x-special/gnome-copied-files"));
    };
    VEL_TRY_VERIFY(!holdsTheCut());
}

void TestBrowser::trashIsUndoneByTheWindowsUndo()
{
    WindowFixture f;
    f.tree.file(QStringLiteral("docs/a.txt"), "a");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    VEL_TRY_COMPARE(b.names(), QStringList{QStringLiteral("a.txt")});
    b.select(QStringLiteral("a.txt"));
    b.post(Core::Names::tessalineTrash);
    VEL_TRY_VERIFY(!f.tree.exists(QStringLiteral("docs/a.txt")));
    VEL_TRY_VERIFY(b.names().isEmpty());
    QUndoStack *undo = b.window->undoStack();
    // The undo stack belongs to the window, and its top entry must be the trash done through the
    // browser.
    VEL_TRY_COMPARE(undo->undoText(), QStringLiteral("Move to Trash"));
    undo->undo();
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("docs/a.txt")));
    QCOMPARE(f.tree.read(QStringLiteral("docs/a.txt")), QByteArray("a"));
}

// Return commits, and the loss of focus that follows when the field goes must not
// rename a second time (the second rename would fail on the old name and beep).
void TestBrowser::inlineRenameCommitsExactlyOnce()
{
    WindowFixture f;
    // Any beep would mean a second rename was tried on the old name and failed.
    auto &sound = static_cast<Platform::FakeSound &>(f.services.sound);
    f.tree.file(QStringLiteral("docs/notes.txt"), "n");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    QVERIFY(WindowFixture::activate(b.window.get()));
    VEL_TRY_COMPARE(b.names(), QStringList{QStringLiteral("notes.txt")});
    b.select(QStringLiteral("notes.txt"));
    b.post(Core::Names::tessalineRename);
    auto *field = b.window->findChild<QLineEdit *>(QStringLiteral("renameField"));
    QVERIFY(field);
    // Only the stem is selected, so typing replaces the name but not the extension.
    QCOMPARE(field->selectedText(), QStringLiteral("notes"));
    // The surrounding spaces must be trimmed: the file is expected as plans.txt.
    field->setText(QStringLiteral("  plans.txt  "));
    QTest::keyClick(field, Qt::Key_Return);
    // Moving the keyboard to the table is the loss of focus that must not commit the rename again.
    b.table->setFocus();
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("docs/plans.txt")));
    QVERIFY(!f.tree.exists(QStringLiteral("docs/notes.txt")));
    VEL_TRY_COMPARE(b.names(), QStringList{QStringLiteral("plans.txt")});
    QCOMPARE(sound.count(), 0);
}

void TestBrowser::dropOnAFolderRowMoves()
{
    WindowFixture f;
    f.tree.folder(QStringLiteral("docs/inbox"));
    const QString outside = f.tree.file(QStringLiteral("elsewhere/letter.txt"), "l");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    VEL_TRY_COMPARE(b.names(), QStringList{QStringLiteral("inbox")});
    // The centre of the first row lies on the inbox folder, so the drop targets that folder rather
    // than docs.
    const QPoint onRow = b.table->visualRect(b.table->model()->index(0, 0)).center();
    auto drop = [&](const QString &path) { return dropOn(b.table->viewport(), onRow, path); };
    const Qt::DropAction first = drop(outside);
    QCOMPARE(first, Qt::MoveAction);
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("docs/inbox/letter.txt")));
    QVERIFY(!f.tree.exists(QStringLiteral("elsewhere/letter.txt")));
    // Nothing moved: the source must not hear that its item moved.
    QCOMPARE(drop(f.tree.path(QStringLiteral("elsewhere/gone.txt"))), Qt::IgnoreAction);
}

void TestBrowser::pathWithAControlCharacterIsNotTyped()
{
    WindowFixture f;
    auto &sound = static_cast<Platform::FakeSound &>(f.services.sound);
    // A name with a newline would run a second line if typed into a terminal; the command must
    // send nothing and beep once.
    f.tree.file(QStringLiteral("docs/x\nrm -rf ~"), "x");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    VEL_TRY_COMPARE(b.names().size(), 1);
    b.select(b.names().first());
    QStringList typed;
    QObject receiver;
    // Collects every text sent to the terminal; the observation lasts as long as receiver.
    f.center.observe(Core::Names::tessalineSendTextToTerminal, &receiver,
                     [&](const Core::Notification &n) { typed.append(n.object.toString()); });
    b.post(Core::Names::tessalineInsertPathToTerminal);
    // Checked at once, with no wait: the refusal happens while the command is handled.
    QVERIFY(typed.isEmpty());
    QCOMPARE(sound.count(), 1);
}

void TestBrowser::commandReachesOnlyTheBrowserOfItsWindow()
{
    WindowFixture f;
    const QString a = f.tree.folder(QStringLiteral("a/inner"));
    const QString c = f.tree.folder(QStringLiteral("c/inner"));
    BrowserWindow first(f, a);
    BrowserWindow second(f, c);
    QVERIFY(first.table && second.table);
    // Only the second window goes up, from c/inner to c; the first must still show a/inner.
    second.post(Core::Names::tessalineGoUp);
    auto folderOf = [](BrowserWindow &b) {
        // Dereferences the current path, so the active tab must be showing a folder.
        return *WindowFixture::tabsOf(b.window.get()).activeTab()->currentPath;
    };
    QCOMPARE(folderOf(first), a);
    QCOMPARE(folderOf(second), f.tree.path(QStringLiteral("c")));
}

// The delete command only asks; cancelling deletes nothing, confirming deletes.
void TestBrowser::deleteImmediatelyAsksFirst()
{
    WindowFixture f;
    f.tree.file(QStringLiteral("docs/a.txt"), "a");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    VEL_TRY_COMPARE(b.names(), QStringList{QStringLiteral("a.txt")});
    const auto confirmation = [&] {
        return b.window->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"));
    };
    b.select(QStringLiteral("a.txt"));
    b.post(Core::Names::tessalineDeletePermanently);
    VEL_TRY_VERIFY(confirmation() && confirmation()->isVisible());
    // The name appears between curly quotation marks in the question.
    QCOMPARE(confirmation()->text(), QStringLiteral("Delete \u201ca.txt\u201d immediately?"));
    // Rejecting is the cancel path: the file must stay and the dialog must go away.
    confirmation()->reject();
    QVERIFY(f.tree.exists(QStringLiteral("docs/a.txt")));
    VEL_TRY_VERIFY(!confirmation());

    b.post(Core::Names::tessalineDeletePermanently);
    VEL_TRY_VERIFY(confirmation() && confirmation()->isVisible());
    // The confirming button is found by its object name.
    confirmation()->findChild<QPushButton *>(QStringLiteral("deleteImmediately"))->click();
    VEL_TRY_VERIFY(!f.tree.exists(QStringLiteral("docs/a.txt")));
    VEL_TRY_VERIFY(b.names().isEmpty());
}

void TestBrowser::pathBarSegmentGoesToAnAncestor()
{
    WindowFixture f;
    f.tree.file(QStringLiteral("docs/inner/x.txt"), "x");
    f.tree.file(QStringLiteral("docs/top.txt"), "t");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs/inner")));
    VEL_TRY_COMPARE(b.names(), QStringList{QStringLiteral("x.txt")});
    QToolButton *docs = nullptr;
    QWidget *row = b.window->findChild<QWidget *>(QStringLiteral("pathBar"));
    // Each path-bar button carries the folder it stands for in its segmentPath property; this
    // picks the one for docs.
    for (auto *button : row->findChildren<QToolButton *>())
        if (button->property("segmentPath").toString() == f.tree.path(QStringLiteral("docs")))
            docs = button;
    QVERIFY(docs);
    docs->click();
    VEL_TRY_COMPARE(b.names(), (QStringList{QStringLiteral("inner"), QStringLiteral("top.txt")}));
}

// Right opens the selected folder below its row, Left on a child row selects its
// folder and Left again closes it.
void TestBrowser::arrowKeysOpenAndCloseAFolderInPlace()
{
    WindowFixture f;
    f.tree.file(QStringLiteral("docs/inbox/letter.txt"), "l");
    f.tree.file(QStringLiteral("docs/notes.txt"), "n");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    QVERIFY(WindowFixture::activate(b.window.get()));
    VEL_TRY_COMPARE(b.names(), (QStringList{QStringLiteral("inbox"), QStringLiteral("notes.txt")}));
    b.select(QStringLiteral("inbox"));
    // Right opens inbox in place, listing letter.txt right below its row and before notes.txt.
    QTest::keyClick(b.table, Qt::Key_Right);
    VEL_TRY_COMPARE(b.names(), (QStringList{QStringLiteral("inbox"), QStringLiteral("letter.txt"),
                                            QStringLiteral("notes.txt")}));
    b.select(QStringLiteral("letter.txt"));
    QTest::keyClick(b.table, Qt::Key_Left);
    // The first Left only moves the selection from the child to its folder's row, 0, and leaves
    // the folder open.
    QCOMPARE(b.table->selectionModel()->selectedRows().value(0).row(), 0);
    QTest::keyClick(b.table, Qt::Key_Left);
    // The second Left, now on the folder row, closes it and hides its child again.
    VEL_TRY_COMPARE(b.names(), (QStringList{QStringLiteral("inbox"), QStringLiteral("notes.txt")}));
}

// Search results come from many folders: a drop among them must not land in the folder
// the search started from.
void TestBrowser::dropAmongSearchResultsIsRefused()
{
    WindowFixture f;
    f.tree.file(QStringLiteral("docs/plan.txt"), "p");
    const QString outside = f.tree.file(QStringLiteral("elsewhere/letter.txt"), "l");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    VEL_TRY_COMPARE(b.names(), QStringList{QStringLiteral("plan.txt")});
    auto *field = b.window->findChild<QLineEdit *>(QStringLiteral("searchField"));
    // Text in the search field turns the list into search results.
    field->setText(QStringLiteral("plan"));
    // Six pixels above the bottom of the viewport, below every row, where a drop would otherwise
    // go into the folder shown.
    const QPoint below(20, b.table->viewport()->height() - 6);
    QCOMPARE(dropOn(b.table->viewport(), below, outside), Qt::IgnoreAction);
    QVERIFY(f.tree.exists(QStringLiteral("elsewhere/letter.txt")));
    // With the search cleared, the same spot takes the drop into docs.
    field->clear();
    QCOMPARE(dropOn(b.table->viewport(), below, outside), Qt::MoveAction);
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("docs/letter.txt")));
}

// A file dragged inside its own folder's list enters where it is refused (the folder it
// is in), and the list still takes it onto a sibling folder's row.
void TestBrowser::aDragRefusedWhereItEntersMovesOnToAFolderThatTakesIt()
{
    WindowFixture f;
    f.tree.folder(QStringLiteral("docs/inbox"));
    const QString file = f.tree.file(QStringLiteral("docs/letter.txt"), "l");
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    VEL_TRY_COMPARE(b.names(),
                    (QStringList{QStringLiteral("inbox"), QStringLiteral("letter.txt")}));
    QWidget *viewport = b.table->viewport();
    const QPoint below(20, viewport->height() - 6);
    const QPoint onInbox = b.table->visualRect(b.table->model()->index(0, 0)).center();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    // The drag events are sent one by one, so what happens on entering and on each rest can be
    // checked separately.
    QDragEnterEvent enter(below, allowed, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    // The enter must be accepted even over a refused spot; otherwise the later moves onto inbox
    // would not be offered.
    QVERIFY(enter.isAccepted());
    // Where it entered it is refused, once the answer is in.
    const auto restAt = [&](QPoint at) {
        QDragMoveEvent move(at, allowed, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    };
    // Resting on the empty area, inside the file's own folder, is refused once the answer arrives.
    VEL_TRY_COMPARE(restAt(below), Qt::IgnoreAction);
    VEL_TRY_COMPARE(restAt(onInbox), Qt::MoveAction);
    QDropEvent drop(QPointF(onInbox), allowed, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &drop);
    // Dropped on the inbox row, the file is taken and moved.
    QCOMPARE(drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction, Qt::MoveAction);
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("docs/inbox/letter.txt")));
}

// In the column view the empty part of a column takes files into that column's folder,
// not into the folder shown.
void TestBrowser::dropOnAColumnsEmptyPartMovesIntoItsFolder()
{
    WindowFixture f;
    f.tree.folder(QStringLiteral("docs/inbox"));
    const QString outside = f.tree.file(QStringLiteral("elsewhere/letter.txt"), "l");
    // Column view is chosen in the settings before the window is built.
    App::Settings::viewMode.write(*f.defaults, QStringLiteral("column"));
    BrowserWindow b(f, f.tree.path(QStringLiteral("docs")));
    App::BrowserTabsModel &tabs = WindowFixture::tabsOf(b.window.get());
    // Showing docs/inbox lays out a column for docs beside the one for inbox.
    tabs.setCurrentPath(f.tree.path(QStringLiteral("docs/inbox")), *tabs.activeTabId());
    // The columns fill as their folders are listed, off the main thread.
    const auto docsColumn = [&]() -> QWidget * {
        // The docs column is the one listing exactly one row, inbox; its viewport is what the drop
        // targets.
        for (QWidget *column : b.window->findChildren<QWidget *>(QStringLiteral("column")))
            if (auto *list = qobject_cast<QAbstractItemView *>(column);
                list && list->model()->rowCount() == 1 &&
                list->model()->index(0, 0).data().toString() == QStringLiteral("inbox"))
                return list->viewport();
        return nullptr;
    };
    QWidget *docs = nullptr;
    VEL_TRY_VERIFY((docs = docsColumn()));
    // The drop goes under inbox's row in the docs column and must land in docs, not in the
    // docs/inbox folder shown.
    QCOMPARE(dropOn(docs, QPoint(20, docs->height() - 6), outside), Qt::MoveAction);
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("docs/letter.txt")));
    QVERIFY(!f.tree.exists(QStringLiteral("docs/inbox/letter.txt")));
}

// The duplicate report is the browser's own list: its rows are selected and trashed like
// any others, and a group left with one file leaves the report.
void TestBrowser::aDuplicateTrashedFromTheReportLeavesIt()
{
    WindowFixture f;
    f.tree.file(QStringLiteral("docs/a.txt"), "same");
    f.tree.file(QStringLiteral("docs/sub/b.txt"), "same");
    f.tree.file(QStringLiteral("docs/c.txt"), "other");
    f.services.parts.makeBrowserView = Window::browserMaker(f.services);
    auto window = f.makeWindow(App::BrowserTabsModel::Restore::Nothing);
    const QString docs = f.tree.path(QStringLiteral("docs"));
    WindowFixture::tabsOf(window.get()).newTab({}, docs, docs);
    window->show();
    auto *table = window->findChild<QTableView *>(QStringLiteral("fileListTable"));
    QVERIFY(table);
    const auto names = [table] {
        QStringList shown;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            shown.append(table->model()->index(row, 0).data().toString());
        return shown;
    };
    // Only files with the same content are listed, named relative to docs; c.txt differs and is
    // left out.
    VEL_TRY_COMPARE(names(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}));
    const auto *panel = window->findChild<QWidget *>(QStringLiteral("duplicatePanel"));
    QVERIFY(panel && panel->isVisible());

    // Row 1 is sub/b.txt, one of the two files of the only group.
    table->selectRow(1);
    table->setFocus();
    f.post(Core::Names::tessalineTrash, static_cast<QObject *>(window.get()));
    VEL_TRY_VERIFY(!f.tree.exists(QStringLiteral("docs/sub/b.txt")));
    // Trashing one file leaves its group with one file, so the group leaves the report and the
    // list empties, while a.txt stays on disk.
    VEL_TRY_VERIFY(names().isEmpty());
    QVERIFY(f.tree.exists(QStringLiteral("docs/a.txt")));
}

VEL_TEST_MAIN(TestBrowser)
#include "test_browser.moc"
