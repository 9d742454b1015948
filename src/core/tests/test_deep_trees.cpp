#include "archive_fixture.h"
#include "file_ops_fixture.h"

#include "core/archives.h"

#include "testsupport/test_main.h"

#include <dirent.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace Core;
using Platform::FileSystemCall;

namespace {

// Deeper than the descriptors the process is left below (one a level on each side of a
// copy), and than the longest path the system takes (two bytes a level).
constexpr int depth = 2500;
// Deep enough for the descriptors alone, for the walks through the fake file system,
// whose path of every call costs it time in proportion to the depth.
constexpr int fakeDepth = 300;
// The levels that hold files, on either side of their folder, so that every walk comes
// back to them after the levels below.
constexpr int filesEvery = 100;
// Descriptors allowed beyond those open already: enough for the deepest folders of a
// walk on both sides of a copy and the copied files waiting to be flushed, far fewer
// than one a level.
constexpr rlim_t fewDescriptors = 160;

bool writeFileAt(int folder, const char *name, const QByteArray &contents)
{
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, contents.constData(), size_t(contents.size())) == ssize_t(contents.size());
    ::close(fd);
    return written;
}

QByteArray readFileAt(int folder, const char *name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return "(unreadable)";
    char bytes[64];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return QByteArray(bytes, got < 0 ? 0 : qsizetype(got));
}

// A chain of folders "d" below `top`, made level by level from the open folder above, as
// no path reaches the bottom: files "a" and "z" at every filesEvery-th level and
// "bottom.txt" at the bottom. Gives the bottom folder, open, or -1.
int makeDeepTree(const QString &top, int levels, const QByteArray &name = "d")
{
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        if (level % filesEvery == 0 && (!writeFileAt(fd, "a", QByteArray::number(level)) ||
                                        !writeFileAt(fd, "z", QByteArray::number(level))))
            return -1;
        const int inner = ::mkdirat(fd, name.constData(), 0750) == 0
                              ? ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        ::close(fd);
        fd = inner;
    }
    if (fd >= 0 && !writeFileAt(fd, "bottom.txt", "deep"))
        return -1;
    return fd;
}

// What the chain below `top` holds, level by level: every entry but the next folder,
// with the contents of files, and how deep the chain goes.
QStringList describe(const QString &top, const QByteArray &folderName = "d")
{
    const QString next = QString::fromLatin1(folderName);
    QStringList lines;
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int level = 0;
    while (fd >= 0) {
        DIR *listing = ::fdopendir(::dup(fd));
        QStringList names;
        while (const dirent *entry = listing ? ::readdir(listing) : nullptr)
            names.append(QString::fromLocal8Bit(entry->d_name));
        if (listing)
            ::closedir(listing);
        names.sort();
        for (const QString &name : std::as_const(names))
            if (name != u"."_s && name != u".."_s && name != next)
                lines.append(u"%1/%2 %3"_s.arg(level).arg(name).arg(
                    QString::fromLatin1(readFileAt(fd, QFile::encodeName(name).constData()))));
        const int inner = names.contains(next)
                              ? ::openat(fd, folderName.constData(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                              : -1;
        ::close(fd);
        fd = inner;
        ++level;
    }
    lines.append(u"depth %1"_s.arg(level - 1));
    return lines;
}

// The descriptor limit lowered while it lives.
class FewDescriptors
{
public:
    FewDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_limit);
        const auto open =
            rlim_t(QDir(u"/proc/self/fd"_s)
                       .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                       .size());
        const rlimit few{open + fewDescriptors, m_limit.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &few);
    }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &m_limit); }
    FewDescriptors(const FewDescriptors &) = delete;
    FewDescriptors &operator=(const FewDescriptors &) = delete;

private:
    rlimit m_limit{};
};

enum class Operation
{
    Copy,
    Duplicate,
    MoveAcrossFileSystems,
    CompressAndExpand
};

// The operations run on the machine's file system, but for a move to another file system,
// which the fake one stands for.
struct DeepFixture : FileOpsFixture
{
    std::unique_ptr<Platform::FileSystem> local = Platform::makeLocalFileSystem();
    FileOps localOps{{*local, trash}};
};

// Runs `operation` on `source` with `dest` as the folder it goes to: the copy's path, or
// a failure's text.
Result<QString> run(Operation operation, DeepFixture &f, const QString &source, const QString &dest)
{
    const auto only = [](const BatchOutcome<QString> &outcome) -> Result<QString> {
        if (outcome.hasFailures() || outcome.done.size() != 1)
            return Platform::failFromErrno(
                outcome.hasFailures() ? outcome.failures[0].error.message : u"no copy"_s, EIO);
        return outcome.done.first();
    };
    switch (operation) {
    case Operation::Copy:
        return only(f.localOps.copyItems({source}, dest));
    case Operation::Duplicate:
        return only(f.localOps.duplicateItems({source}));
    case Operation::MoveAcrossFileSystems:
        f.fileSystem.setRenameBetweenFoldersError(EXDEV);
        return only(f.ops.moveItems({source}, dest));
    case Operation::CompressAndExpand:
        break;
    }
    const Result<QString> archive = Archives::makeZipArchive(*f.local, {source}, u"A.zip"_s);
    if (!archive)
        return archive;
    const Archives::ExpansionOutcome expanded = Archives::extractZipArchive(*f.local, *archive);
    if (!expanded)
        return Platform::failFromErrno(u"expand: "_s + expanded.error.message, EIO);
    if (!expanded.expansion->leftOut.isEmpty())
        return Platform::failFromErrno(u"expand left members out"_s, EIO);
    return QString(expanded.expansion->folder + u"/Deep"_s);
}

// A tree for the fake file system, with its bottom folder held open for the test to
// change while an operation goes on.
struct BottomHeld : FileOpsFixture
{
    QString source = tree.folder(u"Deep"_s);
    QString dest = tree.folder(u"dest"_s);
    int bottom = makeDeepTree(source, fakeDepth);

    ~BottomHeld()
    {
        if (bottom >= 0)
            ::close(bottom);
    }
};

} // namespace

Q_DECLARE_METATYPE(Operation)

// Trees thousands of folders deep, as a user's folder or an unpacked archive can be: each
// walk keeps only the deepest folders open and goes by open folder rather than by path,
// with the process allowed far fewer descriptors than the tree has levels.
class TestDeepTrees : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deepTreesAreCopiedWhole_data();
    void deepTreesAreCopiedWhole();
    void aDeepCopyThatFailsLeavesNothing();
    void aDeepMoveKeepsWhatChangedDuringTheCopy();
    void aNameTwiceDeepInAnArchiveKeepsTheLaterMember();
};

void TestDeepTrees::deepTreesAreCopiedWhole_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("levels");
    QTest::addColumn<QByteArray>("folderName");
    QTest::newRow("copy") << Operation::Copy << depth << "d"_ba;
    QTest::newRow("duplicate") << Operation::Duplicate << depth << "d"_ba;
    QTest::newRow("move across file systems")
        << Operation::MoveAcrossFileSystems << fakeDepth << "d"_ba;
    // The expansion finds the folder of each member from the top, a level at a time, so
    // longer names reach past the longest path in fewer levels.
    QTest::newRow("compress and expand")
        << Operation::CompressAndExpand << fakeDepth << QByteArray(20, 'd');
}

void TestDeepTrees::deepTreesAreCopiedWhole()
{
    QFETCH(Operation, operation);
    QFETCH(int, levels);
    QFETCH(QByteArray, folderName);
    DeepFixture f;
    const QString source = f.tree.folder(u"Deep"_s);
    const QString dest = f.tree.folder(u"dest"_s);
    ::close(makeDeepTree(source, levels, folderName));
    const QStringList tree = describe(source, folderName);
    QCOMPARE(tree.size(), 2 * levels / filesEvery + 2);

    Result<QString> copy = Platform::failFromErrno(u"not run"_s, EIO);
    {
        const FewDescriptors few;
        copy = run(operation, f, source, dest);
    }
    QVERIFY2(copy, qPrintable(copy ? QString() : copy.error().message));
    QCOMPARE(describe(*copy, folderName), tree);
    QCOMPARE(f.tree.exists(u"Deep"_s), operation != Operation::MoveAcrossFileSystems);

    // The temporary tree could not remove what no path reaches.
    QStringList made{*copy};
    if (f.tree.exists(u"Deep"_s))
        made.append(source);
    QCOMPARE(FileOpsFixture::failedPaths(f.localOps.deleteItemsPermanently(made)), QStringList());
}

// The file at the bottom turns into a folder just before it is copied: the copy fails
// there, and the hundreds of folders made for it go again, under the few descriptors
// allowed.
void TestDeepTrees::aDeepCopyThatFailsLeavesNothing()
{
    BottomHeld f;
    QVERIFY(f.bottom >= 0);
    f.fileSystem.setBeforeCall([&](FileSystemCall call, const QString &path) {
        if (call == FileSystemCall::CopyFile && path.endsWith(u"/bottom.txt"_s)) {
            ::unlinkat(f.bottom, "bottom.txt", 0);
            ::mkdirat(f.bottom, "bottom.txt", 0700);
        }
    });

    BatchOutcome<QString> copies;
    {
        const FewDescriptors few;
        copies = f.ops.copyItems({f.source}, f.dest);
    }
    QVERIFY(copies.done.isEmpty());
    QCOMPARE(copies.failures.size(), 1);
    QVERIFY(copies.failures[0].error.code != 0);
    QVERIFY(copies.failures[0].entry.endsWith(u"/d/bottom.txt"_s));
    QCOMPARE(QDir(f.dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(describe(f.source).size(), 2 * fakeDepth / filesEvery + 2);
    QCOMPARE(FileOpsFixture::failedPaths(f.ops.deleteItemsPermanently({f.source})), QStringList());
}

// A file saved at the bottom of the source while it is moved to another file system:
// the move removes the rest of what it copied and keeps that file with every folder
// above it.
void TestDeepTrees::aDeepMoveKeepsWhatChangedDuringTheCopy()
{
    BottomHeld f;
    QVERIFY(f.bottom >= 0);
    f.fileSystem.setRenameBetweenFoldersError(EXDEV);
    f.fileSystem.setBeforeCall([&](FileSystemCall call, const QString &path) {
        if (call == FileSystemCall::CopyFile && path.endsWith(u"/bottom.txt"_s))
            QVERIFY(writeFileAt(f.bottom, "autosave.txt", "saved meanwhile"));
    });

    BatchOutcome<QString> moved;
    {
        const FewDescriptors few;
        moved = f.ops.moveItems({f.source}, f.dest);
    }
    QVERIFY(moved.done.isEmpty());
    QCOMPARE(FileOpsFixture::failureCodes(moved).size(), 1);
    QCOMPARE(moved.failures[0].error.code, ENOTEMPTY);
    QCOMPARE(describe(f.source), (QStringList{u"%1/autosave.txt saved meanwhile"_s.arg(fakeDepth),
                                              u"depth %1"_s.arg(fakeDepth)}));
    QCOMPARE(describe(f.dest + u"/Deep"_s).size(), 2 * fakeDepth / filesEvery + 2);
    QCOMPARE(
        FileOpsFixture::failedPaths(f.ops.deleteItemsPermanently({f.source, f.dest + u"/Deep"_s})),
        QStringList());
}

// A member that comes twice replaces the earlier one's file, found inside its folder a
// level at a time: the whole path is longer than the system takes.
void TestDeepTrees::aNameTwiceDeepInAnArchiveKeepsTheLaterMember()
{
    const QByteArray folderName(20, 'd');
    const QByteArray name = QByteArray(folderName + '/').repeated(fakeDepth) + "notes.txt";
    QVERIFY(name.size() > PATH_MAX);
    DeepFixture f;
    const QString archive = f.tree.path(u"A.zip"_s);
    ArchiveFixture::writeArchive(archive, {{name, ArchiveFixture::fileEntry("older")},
                                           {name, ArchiveFixture::fileEntry("newer")}});
    const Archives::ExpansionOutcome expanded = Archives::extractZipArchive(*f.local, archive);
    QVERIFY2(expanded, qPrintable(expanded.error.message));
    QCOMPARE(expanded.expansion->replaced.count, 1);
    const QString top = expanded.expansion->folder + u'/' + QString::fromLatin1(folderName);
    QCOMPARE(describe(top, folderName), (QStringList{u"%1/notes.txt newer"_s.arg(fakeDepth - 1),
                                                     u"depth %1"_s.arg(fakeDepth - 1)}));
    QCOMPARE(FileOpsFixture::failedPaths(f.localOps.deleteItemsPermanently({top})), QStringList());
}

VEL_TEST_MAIN_CORE(TestDeepTrees)
#include "test_deep_trees.moc"
