#include "file_ops_fixture.h"

#include "core/file_undo_coordinator.h"
#include "core/work.h"

#include "testsupport/background_work.h"
#include "testsupport/hang_guard.h"
#include "testsupport/test_main.h"

#include <QSemaphore>
#include <QTimer>
#include <QUndoStack>

#include <atomic>

using namespace Core;

namespace {

// The fixture's Trash, except that putting back waits until the test lets it, as on a
// disk that discards a deleted file's blocks before the call returns.
class HeldTrash final : public Platform::Trash
{
public:
    explicit HeldTrash(Platform::Trash &trash) : m_trash(trash) {}

    Platform::TrashOutcome moveToTrash(const QString &path) override
    {
        return m_trash.moveToTrash(path);
    }
    Platform::Result<void> putBack(const QString &trashedPath, const QString &formerPath) override
    {
        ++waiting;
        // Bounded only so that a fault fails the test instead of hanging it.
        (void)release.tryAcquire(1, TestSupport::hangGuardMs);
        return m_trash.putBack(trashedPath, formerPath);
    }
    std::optional<QString> originalPath(const QString &trashedPath) override
    {
        return m_trash.originalPath(trashedPath);
    }

    QSemaphore release;
    std::atomic<int> waiting = 0;

private:
    Platform::Trash &m_trash;
};

} // namespace

class TestFileUndoCoordinator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { TestSupport::waitForBackgroundWork(); }
    void undoAndRedoAlternateWithoutLimit();
    void partlyFailedUndoShrinksTheChain();
    void undoThatMovesNothingEndsTheChain();
    void nothingRegisteredWithoutRecordsOrStack();
    void aSlowPutBackLeavesTheMainThreadFree();
};

// Undo and redo pressed faster than the disk answers still run in order, each on what the
// one before moved.
void TestFileUndoCoordinator::undoAndRedoAlternateWithoutLimit()
{
    FileOpsFixture f;
    int failures = 0;
    FileUndoCoordinator coordinator(f.ops, [&](FailedAct, const QList<ItemFailure> &items,
                                               QUndoStack *) { failures += int(items.size()); });
    QUndoStack stack;
    const QString a = f.tree.file(QStringLiteral("a"), "a");
    const QString b = f.tree.file(QStringLiteral("b"), "b");
    coordinator.registerTrash(f.ops.trashItems({a, b}).done, &stack);
    QVERIFY(!f.tree.exists(QStringLiteral("a"))); // the push did not trash again or restore
    QCOMPARE(stack.undoText(), QStringLiteral("Move to Trash"));

    for (int round = 0; round < 3; ++round) {
        stack.undo();
        QCOMPARE(stack.redoText(), QStringLiteral("Put Back"));
        VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("a")) && f.tree.exists(QStringLiteral("b")));
        stack.redo();
        QCOMPARE(stack.undoText(), QStringLiteral("Move to Trash"));
        VEL_TRY_VERIFY(!f.tree.exists(QStringLiteral("a")) && !f.tree.exists(QStringLiteral("b")));
    }
    for (int round = 0; round < 3; ++round) {
        stack.undo();
        stack.redo();
    }
    stack.undo();
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("a")) && f.tree.exists(QStringLiteral("b")));
    TestSupport::waitForBackgroundWork();
    QCOMPARE(failures, 0);
    QCOMPARE(stack.count(), 1);
}

void TestFileUndoCoordinator::partlyFailedUndoShrinksTheChain()
{
    FileOpsFixture f;
    int failures = 0;
    QStringList said;
    QUndoStack stack;
    FileUndoCoordinator coordinator(
        f.ops, [&](FailedAct act, const QList<ItemFailure> &items, QUndoStack *on) {
            failures += int(items.size());
            // The window of the stack says why.
            QCOMPARE(on, &stack);
            said.append(failureReport(act, items).summary);
        });
    const QString a = f.tree.file(QStringLiteral("a"), "a");
    const QString b = f.tree.file(QStringLiteral("gone/b"), "b");
    coordinator.registerTrash(f.ops.trashItems({a, b}).done, &stack);
    QVERIFY(QDir(f.tree.path(QStringLiteral("gone"))).removeRecursively());

    stack.undo();
    VEL_TRY_COMPARE(failures, 1);
    QCOMPARE(said,
             QStringList{QStringLiteral(
                 "Could not put back “b”: the item in the Trash or its former folder is gone.")});
    QVERIFY(f.tree.exists(QStringLiteral("a")));
    QVERIFY(stack.canRedo());
    f.tree.folder(QStringLiteral("gone"));
    stack.redo();
    VEL_TRY_VERIFY(!f.tree.exists(QStringLiteral("a")));
    stack.undo(); // only a comes back; b stays in the Trash for good
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("a")));
    QVERIFY(!f.tree.exists(QStringLiteral("gone/b")));
    QCOMPARE(failures, 1);
}

void TestFileUndoCoordinator::undoThatMovesNothingEndsTheChain()
{
    FileOpsFixture f;
    int failures = 0;
    FileUndoCoordinator coordinator(f.ops, [&](FailedAct, const QList<ItemFailure> &items,
                                               QUndoStack *) { failures += int(items.size()); });
    QUndoStack stack;
    const QString a = f.tree.file(QStringLiteral("a"), "a");
    coordinator.registerTrash(f.ops.trashItems({a}).done, &stack);
    f.tree.file(QStringLiteral("a"), "new"); // the former place is taken
    stack.undo();
    VEL_TRY_COMPARE(failures, 1);
    VEL_TRY_COMPARE(stack.count(), 0);
    QVERIFY(!stack.canRedo());
    QVERIFY(!stack.canUndo());
}

void TestFileUndoCoordinator::nothingRegisteredWithoutRecordsOrStack()
{
    FileOpsFixture f;
    int failures = 0;
    FileUndoCoordinator coordinator(f.ops, [&](FailedAct, const QList<ItemFailure> &items,
                                               QUndoStack *) { failures += int(items.size()); });
    QUndoStack stack;
    coordinator.registerTrash({}, &stack);
    coordinator.registerTrash({{QStringLiteral("/a"), QStringLiteral("/t/a")}}, nullptr);
    QCOMPARE(stack.count(), 0);
}

// Putting back waits for the disk off the main thread: the event loop goes on meanwhile,
// a second undo waits its turn, and both items come back once the disk answers, even
// after the stack that asked is gone.
void TestFileUndoCoordinator::aSlowPutBackLeavesTheMainThreadFree()
{
    FileOpsFixture f;
    HeldTrash trash(f.trash);
    FileOps ops({f.fileSystem, trash});
    FileUndoCoordinator coordinator(ops);
    auto stack = std::make_unique<QUndoStack>();
    const QString a = f.tree.file(QStringLiteral("a"), "a");
    const QString b = f.tree.file(QStringLiteral("b"), "b");
    coordinator.registerTrash(ops.trashItems({a}).done, stack.get());
    coordinator.registerTrash(ops.trashItems({b}).done, stack.get());

    stack->undo();
    stack->undo();
    VEL_TRY_COMPARE(trash.waiting.load(), 1);
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    VEL_TRY_VERIFY(ticked);
    QCOMPARE(trash.waiting.load(), 1); // the second waits for the first
    QVERIFY(!f.tree.exists(QStringLiteral("a")) && !f.tree.exists(QStringLiteral("b")));
    stack.reset();
    trash.release.release(2);
    VEL_TRY_VERIFY(f.tree.exists(QStringLiteral("a")) && f.tree.exists(QStringLiteral("b")));
}

VEL_TEST_MAIN_CORE(TestFileUndoCoordinator)
#include "test_file_undo_coordinator.moc"
