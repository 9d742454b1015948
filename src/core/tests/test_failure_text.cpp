/*
 * Checks the text a user is shown when file operations fail. Each test injects an errno into a
 * steered file system or Trash through FileOpsFixture, runs a copy, rename, trash, put back,
 * delete or move, and passes the resulting ItemFailure list to failureReport, comparing its
 * summary and details word for word. Each failure also carries the system's own message beside its
 * errno. Other tests count several failures, shorten a long name in the summary only, name the
 * entry inside a folder that stopped its copy, and check that FileOperationQueue keeps the last
 * batch's failures until they are dismissed or replaced.
 */
#include "file_ops_fixture.h"

#include "core/failure_text.h"
#include "core/file_operation_queue.h"
#include "core/isolated_text.h"

#include "testsupport/test_main.h"

#include <cerrno>

using namespace Core;
using namespace Qt::StringLiterals;
using Platform::FileSystemCall;

// Every test but the name-shortening one builds its own FileOpsFixture, so no injected failure
// carries from one test to the next.
class TestFailureText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs an operation with the errno injected into it and the exact summary it must
    // produce.
    void failureReachesTheUsersText_data();
    void failureReachesTheUsersText();
    void severalFailuresAreCountedAndListed();
    void aLongNameIsShortenedInTheSummaryOnly();
    void aSourceThatCannotBeLookedAtSaysWhy();
    void aFolderNamesTheEntryThatStoppedIt();
    void queueKeepsWhatTheLastBatchFailed();
};

namespace {

// Chooses which operation the table-driven test runs and how it is made to fail. PutBackChanged
// fails by altering a Trash record rather than by an errno, and the two Move cases differ in
// whether the copy or the removal of the source fails.
enum class FailingOperation
{
    Copy,
    Rename,
    Trash,
    PutBackChanged,
    Delete,
    MoveAcrossDisks,
    MoveKeepingItsSource
};

// The file system's call that the operation's failure is injected into, or nothing where
// the Trash fails instead.
QString failingCall(FailingOperation operation)
{
    switch (operation) {
    case FailingOperation::Copy:
    // A move across disks goes by way of a copy, so its failure comes from the copy call.
    case FailingOperation::MoveAcrossDisks:
        return u"copy"_s;
    case FailingOperation::Rename:
        return u"rename"_s;
    case FailingOperation::Delete:
    // This move has already copied its item whole; what fails is removing the original.
    case FailingOperation::MoveKeepingItsSource:
        return u"unlink"_s;
    case FailingOperation::Trash:
    case FailingOperation::PutBackChanged:
        // These fail outside the steered file system's calls, so there is no call name to look for
        // in the message.
        break;
    }
    // The empty result tells the test to skip comparing the message word for word.
    return {};
}

} // namespace

// Registered so that QTest::addColumn and QFETCH can carry the enum through the data table.
Q_DECLARE_METATYPE(FailingOperation)

void TestFailureText::failureReachesTheUsersText_data()
{
    QTest::addColumn<FailingOperation>("operation");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");

    QTest::newRow("copy onto a full disk")
        << FailingOperation::Copy << ENOSPC << u"Could not copy “a.txt”: the disk is full."_s;
    QTest::newRow("copy past the file size limit")
        << FailingOperation::Copy << EFBIG
        << u"Could not copy “a.txt”: it is too large for this disk or the file size limit."_s;
    QTest::newRow("copy without permission")
        << FailingOperation::Copy << EACCES
        << u"Could not copy “a.txt”: you do not have permission."_s;
    QTest::newRow("rename to a name too long")
        << FailingOperation::Rename << ENAMETOOLONG
        << u"Could not rename “a.txt”: the name is too long."_s;
    QTest::newRow("rename across disks")
        << FailingOperation::Rename << EXDEV
        << u"Could not rename “a.txt”: it cannot go across disks."_s;
    QTest::newRow("trash on a read-only disk")
        << FailingOperation::Trash << EROFS
        << u"Could not move “a.txt” to the Trash: its disk is read-only."_s;
    QTest::newRow("trash on a disk without a Trash")
        << FailingOperation::Trash << ENOTSUP
        << u"Could not move “a.txt” to the Trash: its disk has no Trash that can be used."_s;
    // The errno of this row is never used: the failure comes from the edited record, not from an
    // injected call.
    QTest::newRow("put back an item that changed in the Trash")
        << FailingOperation::PutBackChanged << 0
        << u"Could not put back “a.txt”: the item in the Trash or its former folder is gone."_s;
    QTest::newRow("delete an item in use or changed")
        << FailingOperation::Delete << EBUSY
        << u"Could not delete “a.txt”: it is in use or changed meanwhile."_s;
    QTest::newRow("move to a full disk") << FailingOperation::MoveAcrossDisks << ENOSPC
                                         << u"Could not move “a.txt”: the disk is full."_s;
    // The copy on the other disk is whole: the user must not take it for a leftover.
    QTest::newRow("move whose source cannot be removed")
        << FailingOperation::MoveKeepingItsSource << EACCES
        << u"Could not move “a.txt”: it was copied whole, but the original could not be "
           u"removed (you do not have permission)."_s;
    // Anything else says the system's own words.
    QTest::newRow("other errors in the system's words")
        << FailingOperation::Copy << EIO << u"Could not copy “a.txt”: Input/output error."_s;
}

void TestFailureText::failureReachesTheUsersText()
{
    QFETCH(FailingOperation, operation);
    QFETCH(int, error);
    QFETCH(QString, expected);
    // Every row fails on a.txt, and each expected text names it only by that file name.
    FileOpsFixture f;
    const QString item = f.tree.file(u"a.txt"_s, "contents");
    const QString destination = f.tree.folder(u"to"_s);

    QList<ItemFailure> failures;
    // Copy is only the starting value; every other case sets its own act before it runs.
    FailedAct act = FailedAct::Copy;
    switch (operation) {
    case FailingOperation::Copy:
        f.fileSystem.failCall(FileSystemCall::CopyFile, item, error);
        failures = f.ops.copyItems({item}, destination).failures;
        break;
    case FailingOperation::Rename:
        act = FailedAct::Rename;
        f.fileSystem.failCall(FileSystemCall::Rename, item, error);
        failures = f.ops.renameItems({{item, u"b.txt"_s}}).failures;
        break;
    case FailingOperation::Trash:
        act = FailedAct::Trash;
        f.trash.failTrashingOf(item, error);
        failures = f.ops.trashItems({item}).failures;
        break;
    case FailingOperation::PutBackChanged: {
        act = FailedAct::PutBack;
        // A real trashing comes first, so that the restore works on a genuine record with one
        // field changed.
        QList<TrashRecord> records = f.ops.trashItems({item}).done;
        QCOMPARE(records.size(), 1);
        // The entry in the Trash is no longer the one trashed from there.
        records[0].formerPath = f.tree.path(u"elsewhere.txt"_s);
        failures = f.ops.restoreItems(records).failures;
        // The failure names the altered path; pointing it back at a.txt lets one expected text
        // form serve every row.
        for (ItemFailure &failure : failures)
            failure.path = item;
        break;
    }
    case FailingOperation::Delete:
        act = FailedAct::Delete;
        f.fileSystem.failCall(FileSystemCall::Remove, item, error);
        failures = f.ops.deleteItemsPermanently({item}).failures;
        break;
    case FailingOperation::MoveAcrossDisks:
        act = FailedAct::Move;
        // EXDEV on a rename between folders makes the move copy and then remove, so the injected
        // copy failure is what stops it.
        f.fileSystem.setRenameBetweenFoldersError(EXDEV);
        f.fileSystem.failCall(FileSystemCall::CopyFile, item, error);
        failures = f.ops.moveItems({item}, destination).failures;
        break;
    case FailingOperation::MoveKeepingItsSource:
        act = FailedAct::Move;
        f.fileSystem.setRenameBetweenFoldersError(EXDEV);
        f.fileSystem.failCall(FileSystemCall::Remove, item, error);
        failures = f.ops.moveItems({item}, destination).failures;
        // Both the original and the copy still hold the contents, which is why the expected
        // summary says the copy is whole.
        QCOMPARE(f.tree.read(u"a.txt"_s), QByteArray("contents"));
        QCOMPARE(f.tree.read(u"to/a.txt"_s), QByteArray("contents"));
        break;
    }
    QCOMPARE(failures.size(), 1);
    // The system's text goes along with the errno; where the file system failed, its own
    // message, naming the call and the path.
    QVERIFY(!failures[0].error.message.isEmpty());
    // Only rows with a call name check the message exactly: call, a space, the full path, a colon
    // and the system's text for the errno, such as copy, then the item's path, then the EIO
    // wording.
    if (const QString call = failingCall(operation); !call.isEmpty())
        QCOMPARE(failures[0].error.message,
                 call + u' ' + item + u": "_s + Platform::systemErrorText(error));
    const FailureReport report = failureReport(act, failures);
    QCOMPARE(report.summary, expected);
}

void TestFailureText::severalFailuresAreCountedAndListed()
{
    FileOpsFixture f;
    const QString a = f.tree.file(u"a.txt"_s, "a");
    const QString b = f.tree.file(u"b.txt"_s, "b");
    const QString c = f.tree.file(u"c.txt"_s, "c");
    const QString destination = f.tree.folder(u"to"_s);
    // a and c fail with different errnos while b copies, so one item is done and two have failed.
    f.fileSystem.failCall(FileSystemCall::CopyFile, a, ENOSPC);
    f.fileSystem.failCall(FileSystemCall::CopyFile, c, EACCES);

    const BatchOutcome<QString> outcome = f.ops.copyItems({a, b, c}, destination);
    QCOMPARE(outcome.done.size(), 1);
    const FailureReport report = failureReport(FailedAct::Copy, outcome.failures);
    // With more than one failure the summary only counts them; the details give each name and
    // reason on a line of its own, in the order of the batch, without a final full stop.
    QCOMPARE(report.summary, u"Could not copy 2 items."_s);
    QCOMPARE(report.details, u"“a.txt”: the disk is full\n“c.txt”: you do not have permission"_s);
}

// A name of 300 characters would fill the status bar's line and push out why it failed:
// the summary shortens it in the middle, the details keep it whole.
void TestFailureText::aLongNameIsShortenedInTheSummaryOnly()
{
    // The name is a, 296 x's and .txt, 301 characters in all.
    const QString name = u"a"_s + QString(296, u'x') + u".txt"_s;
    const FailureReport report =
        failureReport(FailedAct::Trash, {ItemFailure::of(u"/h/"_s + name, EACCES)});
    // The shortened form keeps 29 characters before the ellipsis (a and 28 x's) and 30 after it
    // (26 x's and .txt), 60 with the ellipsis itself.
    const QString shortened = u"a"_s + QString(28, u'x') + u"…"_s + QString(26, u'x') + u".txt"_s;
    QCOMPARE(report.summary,
             u"Could not move “"_s + shortened + u"” to the Trash: you do not have permission."_s);
    QVERIFY(report.details.contains(name));
    // A character of two code units is never cut in half, at either end.
    const QString faces = u"\U0001F600"_s.repeated(40);
    for (qsizetype longest : {10, 11, 59, 60})
        QVERIFY(QStringView(shortenedName(faces, longest)).isValidUtf16());
}

// A source the user may not look at is not "gone": the copy says what the system said.
// A copy the program refuses says why in the user's words.
void TestFailureText::aSourceThatCannotBeLookedAtSaysWhy()
{
    FileOpsFixture f;
    const QString a = f.tree.file(u"locked/a.txt"_s, "a");
    const QString destination = f.tree.folder(u"to"_s);
    // Only the status lookup of a is refused, so the copy stops before it reads the file and must
    // still report EACCES rather than a source that is gone.
    f.fileSystem.failCall(FileSystemCall::Status, a, EACCES);

    const BatchOutcome<QString> outcome = f.ops.copyItems({a}, destination);
    QCOMPARE(outcome.failures.size(), 1);
    QCOMPARE(outcome.failures.first().error.code, EACCES);
    QCOMPARE(failureReport(FailedAct::Copy, outcome.failures).summary,
             u"Could not copy “a.txt”: you do not have permission."_s);

    // A folder pasted into itself, or into a folder of its own, says so; a name the disk
    // refuses keeps the system's words.
    const QString folder = f.tree.folder(u"f/inner"_s);
    // Both the folder itself and its subfolder f/inner are tried as the destination, and each must
    // give the same refusal.
    for (const QString &into : {f.tree.path(u"f"_s), folder}) {
        const BatchOutcome<QString> pasted = f.ops.copyItems({f.tree.path(u"f"_s)}, into);
        QCOMPARE(failureReport(FailedAct::Copy, pasted.failures).summary,
                 u"Could not copy “f”: a folder cannot be copied into itself."_s);
    }
    const QString b = f.tree.file(u"b.txt"_s, "b");
    // EINVAL has no wording of its own, so the summary uses the system's text for it.
    f.fileSystem.failCall(FileSystemCall::CopyFile, b, EINVAL);
    QCOMPARE(failureReport(FailedAct::Copy, f.ops.copyItems({b}, destination).failures).summary,
             u"Could not copy “b.txt”: Invalid argument."_s);
}

// One unreadable file deep in a folder stops its copy: the user is told which, in the
// folder's terms.
void TestFailureText::aFolderNamesTheEntryThatStoppedIt()
{
    FileOpsFixture f;
    const QString folder = f.tree.folder(u"Project"_s);
    f.tree.file(u"Project/a.txt"_s, "a");
    const QString locked = f.tree.file(u"Project/sub/locked.txt"_s, "l");
    const QString destination = f.tree.folder(u"to"_s);
    // Only the nested file is made to fail.
    f.fileSystem.failCall(FileSystemCall::CopyFile, locked, EACCES);

    const FailureReport report =
        failureReport(FailedAct::Copy, f.ops.copyItems({folder}, destination).failures);
    // The entry is named by its path relative to the copied folder; the same phrase serves as the
    // summary's reason and as the single details line.
    QCOMPARE(
        report.summary,
        u"Could not copy “Project”: “sub/locked.txt” inside it: you do not have permission."_s);
    QCOMPARE(report.details,
             u"“Project”: “sub/locked.txt” inside it: you do not have permission"_s);
    // No partial copy of the folder is left in the destination.
    QVERIFY(!f.tree.exists(u"to/Project"_s));
}

void TestFailureText::queueKeepsWhatTheLastBatchFailed()
{
    FileOpsFixture f;
    const QString a = f.tree.file(u"a.txt"_s, "a");
    const QString destination = f.tree.folder(u"to"_s);
    f.fileSystem.failCall(FileSystemCall::CopyFile, a, ENOSPC);
    // The work runs at once, on the caller's thread.
    FileOperationQueue queue(
        [](const WorkShare &, QObject *, std::function<void()> work, std::function<void()> done,
           std::function<void()>) {
            // Running the work and then its completion inline means each batch has finished by the
            // time enqueueBatch returns, so the checks that follow need no waiting.
            work();
            done();
            return true;
        },
        [] { return FileOperationQueue::Clock::time_point{}; });
    // Counts the batches whose outcome had any failure.
    int beeps = 0;
    const auto copy = [&] {
        enqueueBatch<QString>(
            queue, FileOperationQueue::Kind::Copy,
            [&](OperationProgress &progress) {
                return f.ops.copyItems({a}, destination, &progress);
            },
            [&](const BatchOutcome<QString> &outcome) { beeps += int(outcome.hasFailures()); });
    };

    copy();
    QCOMPARE(beeps, 1);
    QCOMPARE(queue.failures().summary, u"Could not copy “a.txt”: the disk is full."_s);
    queue.dismissFailures();
    QVERIFY(queue.failures().isEmpty());

    copy();
    // The same failure fills the list again after being dismissed.
    QVERIFY(!queue.failures().isEmpty());
    // Work asked for afterwards puts the old failure away, and one that succeeds says
    // nothing.
    f.fileSystem.failCall(FileSystemCall::CopyFile, a, 0);
    copy();
    // The count stays at 2: the third copy, which succeeds, adds nothing, and it clears the
    // failure left by the second.
    QCOMPARE(beeps, 2);
    QVERIFY(queue.failures().isEmpty());
}

VEL_TEST_MAIN_CORE(TestFailureText)
#include "test_failure_text.moc"
