// Carrying out a batch rename on the disk: one rename after another, nothing ever
// replaced, not even what another program puts in the way after the preview.

#include "core/file_ops.h"
#include "platform/fake_file_system.h"
#include "platform/fake_trash.h"
#include "tools/batch_rename_model.h"
#include "tools/batch_rename_presenter.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    TestSupport::TempTree tree;
    Platform::FakeFileSystem fileSystem;
    Platform::FakeTrash trash;
    Core::FileOps ops{{fileSystem, trash}};
    int beeps = 0;

    Core::FileItem item(const QString &name, const QByteArray &content)
    {
        Core::FileItem::Fields f;
        f.path = tree.file(name, content);
        f.fileName = f.name = name;
        return Core::FileItem(f);
    }

    QStringList rename(const QList<QPair<QString, QString>> &pairs)
    {
        return Tools::renameInBatch(ops, pairs, [this] { ++beeps; });
    }
};

} // namespace

class TestBatchRenameApply : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Another program creates the new name between the preview and the rename: its file
    // stays, and ours takes the numbered form.
    void nameTakenMeanwhileGetsANumber()
    {
        Fixture f;
        Tools::BatchRenameModel model({f.item(u"a.txt"_s, "mine")});
        QCOMPARE(model.previewNames(), QStringList{u"File 1.txt"_s});
        bool raced = false;
        f.fileSystem.setBeforeRename([&raced](const QString &, const QString &to) {
            if (std::exchange(raced, true))
                return;
            QFile other(to);
            QVERIFY(other.open(QIODevice::NewOnly));
            other.write("theirs");
        });
        const QStringList renamed = f.rename(model.renamePairs());
        QCOMPARE(renamed, QStringList{f.tree.path(u"File 1 2.txt"_s)});
        QCOMPARE(f.tree.read(u"File 1.txt"_s), QByteArray("theirs"));
        QCOMPARE(f.tree.read(u"File 1 2.txt"_s), QByteArray("mine"));
        QVERIFY(!f.tree.exists(u"a.txt"_s));
        QCOMPARE(f.beeps, 0);
    }

    // In list order on the live folder: a name still held by a later item of the same
    // batch is numbered. Unchanged items count as done; names that cannot be file names
    // skip their item only, without a sound.
    void renamesRunInOrderAndSkipBadNames()
    {
        Fixture f;
        const QString two = f.item(u"File 2.txt"_s, "two").path();
        const QString one = f.item(u"File 1.txt"_s, "one").path();
        const QString same = f.item(u"same.txt"_s, "same").path();
        const QString colon = f.item(u"c.txt"_s, "c").path();
        const QString slash = f.item(u"d.txt"_s, "d").path();
        const QStringList renamed = f.rename({{two, u"File 1.txt"_s},
                                              {one, u"File 2.txt"_s},
                                              {same, u"same.txt"_s},
                                              {colon, u"a:b.txt"_s},
                                              {slash, u"a/b.txt"_s}});
        QCOMPARE(renamed,
                 (QStringList{f.tree.path(u"File 1 2.txt"_s), f.tree.path(u"File 2.txt"_s), same}));
        QCOMPARE(f.tree.read(u"File 1 2.txt"_s), QByteArray("two"));
        QCOMPARE(f.tree.read(u"File 2.txt"_s), QByteArray("one"));
        QVERIFY(f.tree.exists(u"c.txt"_s));
        QVERIFY(f.tree.exists(u"d.txt"_s));
        QCOMPARE(f.beeps, 0);
    }

    // A rename that fails sounds once; the others still happen.
    void failedRenameSounds()
    {
        Fixture f;
        const QString a = f.item(u"a.txt"_s, "a").path();
        const QString b = f.item(u"b.txt"_s, "b").path();
        f.fileSystem.failCall(Platform::FileSystemCall::Rename, a, EACCES);
        const QStringList renamed = f.rename({{a, u"x.txt"_s}, {b, u"y.txt"_s}});
        QCOMPARE(renamed, QStringList{f.tree.path(u"y.txt"_s)});
        QVERIFY(f.tree.exists(u"a.txt"_s));
        QCOMPARE(f.beeps, 1);
    }
};

VEL_TEST_MAIN_CORE(TestBatchRenameApply)
#include "test_batch_rename_apply.moc"
