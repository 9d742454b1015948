#include "file_ops_fixture.h"

#include "core/file_undo_coordinator.h"

#include "testsupport/test_main.h"

#include <QUndoStack>

using namespace Core;

class TestFileUndoCoordinator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void undoAndRedoAlternateWithoutLimit();
    void partlyFailedUndoShrinksTheChain();
    void undoThatMovesNothingEndsTheChain();
    void nothingRegisteredWithoutRecordsOrStack();
};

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
        QVERIFY(f.tree.exists(QStringLiteral("a")) && f.tree.exists(QStringLiteral("b")));
        QCOMPARE(stack.redoText(), QStringLiteral("Put Back"));
        stack.redo();
        QVERIFY(!f.tree.exists(QStringLiteral("a")) && !f.tree.exists(QStringLiteral("b")));
        QCOMPARE(stack.undoText(), QStringLiteral("Move to Trash"));
    }
    QCOMPARE(failures, 0);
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
    QCOMPARE(failures, 1);
    QCOMPARE(said,
             QStringList{QStringLiteral(
                 "Could not put back “b”: the item in the Trash or its former folder is gone.")});
    QVERIFY(f.tree.exists(QStringLiteral("a")));
    QVERIFY(stack.canRedo());
    f.tree.folder(QStringLiteral("gone"));
    stack.redo();
    QVERIFY(!f.tree.exists(QStringLiteral("a")));
    stack.undo(); // only a comes back; b stays in the Trash for good
    QVERIFY(f.tree.exists(QStringLiteral("a")));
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
    QCOMPARE(failures, 1);
    QVERIFY(!stack.canRedo());
    QVERIFY(!stack.canUndo());
    QCOMPARE(stack.count(), 0);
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

VEL_TEST_MAIN_CORE(TestFileUndoCoordinator)
#include "test_file_undo_coordinator.moc"
