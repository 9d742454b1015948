/*
 * Tests RemoteFileProvider over a temporary tree. Its shelf sections are built from the sidebar
 * and path stores, and the tests also cover folder listings, reveal and previews that come back as
 * text, image or failure. ProviderFixture wires the provider to a fake file system over the disk,
 * settings-backed stores, a recorder for revealed folders and a thumbnailer that logs paths. The
 * helpers listingOf, previewOf and shelfOf each send one request, wait for its reply, and return a
 * marker value when no reply comes or it arrives off the main thread. HeldFolder stalls calls for
 * a chosen path, which shows that a hung mount holds up only the requests about it, and a
 * semaphore-gated thumbnailer shows that previews beyond a bound are refused at once.
 */
#include "remote_server/remote_file_provider.h"

#include "core/localized_text.h"
#include "core/path_list_store.h"
#include "platform/extended_attributes.h"
#include "platform/fake_file_system.h"
#include "remote_protocol/remote_limits.h"
#include "sidebar/directory_store.h"
#include "sidebar/obsidian_vaults.h"

#include "testsupport/held_folder.h"
#include "testsupport/held_patience.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThread>

#include <sys/stat.h>

using namespace Remote::Protocol;
using Remote::Server::RemoteFileProvider;
using Remote::Server::RemoteThumbnailer;
using TestSupport::TempTree;

namespace {

// The failure text expected when a path cannot be opened for a preview; localizedText chooses the
// language, so it matches the provider's text whichever language is active.
QString cannotOpen()
{
    return Core::localizedText(QStringLiteral("開けません"), QStringLiteral("Can't open this"));
}

// The failure text expected when a file opens but yields no image, and for previews refused
// because too many are already waiting.
QString noPreview()
{
    return Core::localizedText(QStringLiteral("見た目を作れません"),
                               QStringLiteral("No preview available"));
}

// A small picture, for standing in for a thumbnailer that would find one.
QImage squareImage(int side)
{
    // Tests check only its 10x10 size after a JPEG round trip, not its colour.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// The provider over a temporary tree, with its own settings, sidebar store and
// thumbnailer; records what it reveals and which paths reach the thumbnailer.
struct ProviderFixture
{
    TempTree tree;
    TestSupport::TempSettings settings;
    // Passes through to the disk unless a test makes a call fail.
    std::unique_ptr<Platform::FakeFileSystem> fileSystem =
        std::make_unique<Platform::FakeFileSystem>();
    std::unique_ptr<Platform::ExtendedAttributes> attributes =
        Platform::makeLinuxExtendedAttributes();
    // The lambda supplies the title "Places" that shelfTurnsStoresIntoSections expects on the
    // category section.
    Sidebar::DirectoryStore directories{*fileSystem, tree.path(QStringLiteral(".sidebar")),
                                        [] { return QStringLiteral("Places"); }};
    std::unique_ptr<Core::PathListStore> shelf{Core::PathListStore::makeShelf(settings.defaults)};
    std::unique_ptr<Core::PathListStore> pinned{
        Core::PathListStore::makePinnedFiles(settings.defaults)};
    std::unique_ptr<Core::PathListStore> recentDirectories{
        Core::PathListStore::makeRecentDirectories(settings.defaults)};
    std::unique_ptr<Core::PathListStore> recentFiles{
        Core::PathListStore::makeRecentFiles(settings.defaults)};
    QStringList revealed;
    // Held through a shared_ptr so the thumbnailer lambda keeps the list alive through its own
    // copy of the pointer.
    std::shared_ptr<QStringList> thumbnailed = std::make_shared<QStringList>();
    RemoteFileProvider provider;

    // Without a thumbnailer, one that records its paths and finds a small picture.
    explicit ProviderFixture(std::optional<RemoteThumbnailer> thumbnailer = std::nullopt)
        : provider(
              {*fileSystem, *attributes},
              {directories, *shelf, *pinned, *recentDirectories, *recentFiles},
              [this](const QString &folder) { revealed.append(folder); }, nullptr,
              thumbnailer ? *thumbnailer : recording(thumbnailed))
    {
    }

    // Builds the default thumbnailer: it appends each path it is asked about and returns a 10x10
    // picture whatever the size requested.
    static RemoteThumbnailer recording(std::shared_ptr<QStringList> paths)
    {
        return [paths](const QString &path, QSize) {
            paths->append(path); // only one preview runs at a time in these tests
            return squareImage(10);
        };
    }

    // The one reply to a listing, which comes on the main thread.
    std::optional<QList<RemoteEntry>> listingOf(const QString &folder)
    {
        // The outer optional records whether a reply came at all; the inner one is the provider's
        // answer, which is nullopt for anything but a readable folder.
        std::optional<std::optional<QList<RemoteEntry>>> reply;
        bool onMainThread = false;
        provider.list(folder, [&](const std::optional<QList<RemoteEntry>> &entries) {
            onMainThread = QThread::currentThread() == qApp->thread();
            reply = entries;
        });
        // On a timeout or a reply off the main thread, returns a one-entry list whose name states
        // the problem, so the test's comparison fails visibly.
        if (!TestSupport::waitFor([&] { return reply.has_value(); }) || !onMainThread)
            return QList<RemoteEntry>{
                {QStringLiteral("no reply on the main thread"), {}, false, 0, 0}};
        return *reply;
    }

    // The one reply to a preview, which comes on the main thread.
    RemoteInbound previewOf(const QString &path)
    {
        QList<RemoteInbound> replies;
        bool onMainThread = false;
        provider.preview(path, [&](const RemoteInbound &reply) {
            onMainThread = QThread::currentThread() == qApp->thread();
            replies.append(reply);
        });
        // Exit{-1} is the marker for a late or off-thread reply, so it never equals a real preview
        // reply.
        if (!TestSupport::waitFor([&] { return !replies.isEmpty(); }) || !onMainThread)
            return RemoteInbound::Exit{-1};
        return replies.first();
    }
};

// The one reply to a request for the shelf, which comes on the main thread.
QList<RemoteShelfSection> shelfOf(RemoteFileProvider &provider)
{
    std::optional<QList<RemoteShelfSection>> reply;
    bool onMainThread = false;
    provider.shelf([&](const QList<RemoteShelfSection> &sections) {
        onMainThread = QThread::currentThread() == qApp->thread();
        reply = sections;
    });
    // The same marker idea: a single section whose kind states the problem.
    if (!TestSupport::waitFor([&] { return reply.has_value(); }) || !onMainThread)
        return {{QStringLiteral("no reply on the main thread"), {}, {}}};
    return *reply;
}

// Despite its name, returns each entry's name, not its path.
QStringList pathsOf(const QList<RemoteEntry> &entries)
{
    QStringList names;
    for (const RemoteEntry &entry : entries)
        names.append(entry.name);
    return names;
}

} // namespace

class TestRemoteFileProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shelfTurnsStoresIntoSections();
    void emptyStoresGiveNoSections();
    void vaultsWhoseFolderExistsAreListed();
    void listingPutsFoldersFirstAndStopsAtTheLimit();
    void listingOfAnythingButAFolderIsNothing();
    void aHungFolderHoldsUpNoOtherListing();
    void revealShowsTheFolder_data();
    void revealShowsTheFolder();
    void aHungPlaceHoldsUpNoOtherRequest();
    void previewAnswers_data();
    void previewAnswers();
    void previewOpensThroughTheFileSystem();
    void imagePreviewIsAJpegOnWhite();
    void pdfPreviewShowsTheFirstPage();
    void largeImagePreviewKeepsWithinTheLimit();
    void previewsWaitingAreBounded();
};

void TestRemoteFileProvider::shelfTurnsStoresIntoSections()
{
    ProviderFixture f;
    const QString work = f.tree.folder(QStringLiteral("work"));
    const QString deep = f.tree.folder(QStringLiteral("work/a/deep"));
    QVERIFY(f.directories.addDirectory(work));
    // The id of the only registered directory, used to rename it and hang a two-level chain
    // work/a/deep under it.
    const QUuid workId = f.directories.categories().first().directories.first().id;
    f.directories.updateDirectory(workId, [&](Core::RegisteredDirectory &directory) {
        directory.displayName = QStringLiteral("Work");
        directory.addChild(f.tree.path(QStringLiteral("work/a")));
        directory.children.first().addChild(deep);
    });
    // An empty category yields no section, since only one "category" kind appears below.
    f.directories.addCategory(QStringLiteral("Empty"));
    const QString note = f.tree.file(QStringLiteral("note.txt"), "x");
    // The shelf keeps note and work in order and drops the missing path. The pinned store holds
    // only a missing file, so it gives no section, and recent files keep only note.
    f.shelf->setPaths({note, work, f.tree.path(QStringLiteral("gone"))});
    f.pinned->setPaths({f.tree.path(QStringLiteral("gone.txt"))});
    f.recentFiles->setPaths({f.tree.path(QStringLiteral("gone")), note});
    f.recentDirectories->setPaths({QStringLiteral("/")});
    // The registered folder is listed as a folder even once it is gone.
    QVERIFY(QDir(deep).removeRecursively());

    const QList<RemoteShelfSection> sections = shelfOf(f.provider);
    QStringList kinds;
    for (const RemoteShelfSection &section : sections)
        kinds.append(section.kind);
    // Sections come in the order category, shelf, recent folders, recent files; the pinned section
    // and the empty category's section are absent.
    QCOMPARE(kinds, QStringList({QStringLiteral("category"), QStringLiteral("shelf"),
                                 QStringLiteral("recentFolders"), QStringLiteral("recentFiles")}));
    QCOMPARE(sections[0].title, QStringLiteral("Places"));
    const RemoteShelfItem deepItem{deep, QStringLiteral("deep"), true, {}};
    const RemoteShelfItem aItem{
        f.tree.path(QStringLiteral("work/a")), QStringLiteral("a"), true, {deepItem}};
    // Children take their last path component as their name, and only the top directory shows the
    // display name it was given.
    QCOMPARE(sections[0].items,
             QList<RemoteShelfItem>({{work, QStringLiteral("Work"), true, {aItem}}}));
    QCOMPARE(sections[1].title,
             Core::localizedText(QStringLiteral("シェルフ"), QStringLiteral("Shelf")));
    QCOMPARE(sections[1].items,
             QList<RemoteShelfItem>({{note, QStringLiteral("note.txt"), false, {}},
                                     {work, QStringLiteral("work"), true, {}}}));
    QCOMPARE(sections[2].items,
             QList<RemoteShelfItem>({{QStringLiteral("/"), QStringLiteral("/"), true, {}}}));
    QCOMPARE(sections[3].items,
             QList<RemoteShelfItem>({{note, QStringLiteral("note.txt"), false, {}}}));
}

void TestRemoteFileProvider::emptyStoresGiveNoSections()
{
    ProviderFixture f;
    // A store holding only a missing path, with every other store empty, gives an empty list
    // rather than empty sections.
    f.pinned->setPaths({f.tree.path(QStringLiteral("gone"))});
    QCOMPARE(shelfOf(f.provider), QList<RemoteShelfSection>());
}

void TestRemoteFileProvider::vaultsWhoseFolderExistsAreListed()
{
    TempTree tree;
    const QString notes = tree.folder(QStringLiteral("Notes"));
    const QString gone = tree.folder(QStringLiteral("Gone"));
    // Two vaults are listed, one with a trailing slash; once Gone is removed only Notes is
    // expected, with its path as the folder and its name taken from it.
    const QString list = tree.file(
        QStringLiteral("obsidian.json"),
        QStringLiteral(R"({"vaults":{"a":{"path":"%1/","ts":2},"b":{"path":"%2","ts":1}}})")
            .arg(notes, gone)
            .toUtf8());
    const Sidebar::ObsidianVaultsStore vaults({list}, [] { return true; });
    QCOMPARE(vaults.vaults().size(), 2);
    QVERIFY(QDir(gone).removeRecursively());

    ProviderFixture f;
    // Built with the vault store and an empty reveal callback; since the other stores are empty,
    // the Obsidian section is the only one.
    RemoteFileProvider provider(
        {*f.fileSystem, *f.attributes},
        {f.directories, *f.shelf, *f.pinned, *f.recentDirectories, *f.recentFiles, &vaults}, {});
    const QList<RemoteShelfSection> sections = shelfOf(provider);
    QCOMPARE(sections.size(), 1);
    QCOMPARE(sections[0].kind, QStringLiteral("obsidian"));
    QCOMPARE(sections[0].title, QStringLiteral("Obsidian"));
    QCOMPARE(sections[0].items,
             QList<RemoteShelfItem>({{notes, QStringLiteral("Notes"), true, {}}}));
}

void TestRemoteFileProvider::listingPutsFoldersFirstAndStopsAtTheLimit()
{
    ProviderFixture f;
    // 1500 files, three folders and a hidden file, so the listing must stop at listingLimit.
    for (int i = 0; i < 1500; ++i)
        f.tree.file(QStringLiteral("big/file%1").arg(i), "abc");
    f.tree.folder(QStringLiteral("big/Zeta"));
    f.tree.folder(QStringLiteral("big/alpha10"));
    f.tree.folder(QStringLiteral("big/alpha2"));
    f.tree.file(QStringLiteral("big/.hidden"));

    const auto entries = f.listingOf(f.tree.path(QStringLiteral("big")));
    QVERIFY(entries);
    QCOMPARE(entries->size(), RemoteFileProvider::listingLimit);
    // Folders come first in a natural, case-insensitive order, so alpha2 precedes alpha10 and Zeta
    // follows both; files follow as file0, file1, file2, not file10.
    QCOMPARE(
        pathsOf(entries->first(5)),
        QStringList({QStringLiteral("alpha2"), QStringLiteral("alpha10"), QStringLiteral("Zeta"),
                     QStringLiteral("file0"), QStringLiteral("file1")}));
    QCOMPARE(entries->at(5).name, QStringLiteral("file2"));
    // Folders report size 0, files report their byte count (3 for "abc"), and modified is in
    // seconds since the epoch, within ten minutes of now.
    QCOMPARE(entries->at(0).size, 0);
    QVERIFY(entries->at(0).directory);
    QCOMPARE(entries->at(3).size, 3);
    QVERIFY(!entries->at(3).directory);
    QVERIFY(qAbs(entries->at(3).modified - double(QDateTime::currentSecsSinceEpoch())) < 600);
    QVERIFY(!pathsOf(*entries).contains(QStringLiteral(".hidden")));
    QCOMPARE(entries->at(3).path, f.tree.path(QStringLiteral("big/file0")));
}

void TestRemoteFileProvider::listingOfAnythingButAFolderIsNothing()
{
    ProviderFixture f;
    const QString locked = f.tree.folder(QStringLiteral("locked"));
    // A plain file and a missing path both give nullopt, while an empty folder gives an empty
    // list; the two results stay distinct.
    QCOMPARE(f.listingOf(f.tree.file(QStringLiteral("plain.txt"))), std::nullopt);
    QCOMPARE(f.listingOf(f.tree.path(QStringLiteral("missing"))), std::nullopt);
    QCOMPARE(f.listingOf(f.tree.folder(QStringLiteral("empty"))),
             std::optional(QList<RemoteEntry>()));
    ::chmod(QFile::encodeName(locked).constData(), 0);
    // Checks whether this account can still open the folder after chmod 0. The mode is restored
    // before any skip so the temporary tree can be removed.
    const bool readable = f.fileSystem->openDirectory(locked).has_value();
    const auto listed = f.listingOf(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    if (readable)
        QSKIP("this account reads folders without permission");
    QCOMPARE(listed, std::nullopt);
}

// A folder on a mount that stopped answering: its listing waits off the main thread,
// and the listing of another folder asked after it is answered meanwhile.
void TestRemoteFileProvider::aHungFolderHoldsUpNoOtherListing()
{
    ProviderFixture f;
    const QString hung = f.tree.folder(QStringLiteral("hung"));
    f.tree.file(QStringLiteral("hung/a.txt"));
    f.tree.file(QStringLiteral("well/b.txt"));
    // Holds calls for the hung folder until release(); reached() counts the calls that have
    // arrived there.
    TestSupport::HeldFolder held(*f.fileSystem, hung);
    std::optional<std::optional<QList<RemoteEntry>>> hungReply;
    f.provider.list(hung,
                    [&](const std::optional<QList<RemoteEntry>> &entries) { hungReply = entries; });
    // list returns before replying, and the stalled work keeps its reply back.
    QVERIFY(!hungReply);
    VEL_TRY_VERIFY(held.reached() > 0);

    // The other folder is answered while the first one still waits.
    const auto well = f.listingOf(f.tree.path(QStringLiteral("well")));
    QVERIFY(well);
    QCOMPARE(pathsOf(*well), QStringList{QStringLiteral("b.txt")});
    QVERIFY(!hungReply);

    held.release();
    VEL_TRY_VERIFY(hungReply.has_value());
    QVERIFY(*hungReply);
    QCOMPARE(pathsOf(**hungReply), QStringList{QStringLiteral("a.txt")});
}

void TestRemoteFileProvider::revealShowsTheFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    // A folder is shown itself, a file shows its folder, and a missing path shows its parent even
    // though that parent does not exist either.
    QTest::newRow("a folder itself") << "dir"
                                     << "dir";
    QTest::newRow("a file's folder") << "dir/file.txt"
                                     << "dir";
    QTest::newRow("a missing path's parent") << "dir/gone/x"
                                             << "dir/gone";
}

void TestRemoteFileProvider::revealShowsTheFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, shown);
    ProviderFixture f;
    f.tree.file(QStringLiteral("dir/file.txt"));
    f.provider.reveal(f.tree.path(path));
    VEL_TRY_COMPARE(f.revealed, QStringList{f.tree.path(shown)});
}

// A place on a mount that stopped answering: the shelf and the reveal that ask about
// it wait off the main thread, requests about other places are answered meanwhile, and
// theirs come once the disk answers.
void TestRemoteFileProvider::aHungPlaceHoldsUpNoOtherRequest()
{
    ProviderFixture f;
    const QString hung = f.tree.folder(QStringLiteral("hung"));
    const QString hungFile = f.tree.file(QStringLiteral("hung/a.txt"));
    const QString well = f.tree.folder(QStringLiteral("well"));
    f.tree.file(QStringLiteral("well/b.txt"));
    f.shelf->setPaths({hungFile, well});
    // Waits for the disk however long it takes.
    RemoteFileProvider provider(
        {*f.fileSystem, *f.attributes},
        {f.directories, *f.shelf, *f.pinned, *f.recentDirectories, *f.recentFiles},
        [&](const QString &folder) { f.revealed.append(folder); }, nullptr, {}, {},
        TestSupport::heldPatience());
    TestSupport::HeldFolder held(*f.fileSystem, hung);

    std::optional<QList<RemoteShelfSection>> shelf;
    provider.shelf([&](const QList<RemoteShelfSection> &sections) { shelf = sections; });
    provider.reveal(hungFile);
    // The shelf and the reveal both touch the hung folder, so at least two calls are held.
    VEL_TRY_VERIFY(held.reached() >= 2);

    provider.reveal(f.tree.path(QStringLiteral("well/b.txt")));
    // The reveal of a file in the answering folder completes first and shows that folder.
    VEL_TRY_COMPARE(f.revealed, QStringList{well});
    const auto listed = f.listingOf(well);
    QVERIFY(listed);
    QCOMPARE(pathsOf(*listed), QStringList{QStringLiteral("b.txt")});
    // The shelf, which needs the hung file, is still unanswered.
    QVERIFY(!shelf);

    held.release();
    VEL_TRY_VERIFY(shelf.has_value());
    QCOMPARE(shelf->size(), 1);
    QCOMPARE(shelf->first().items,
             QList<RemoteShelfItem>({{hungFile, QStringLiteral("a.txt"), false, {}},
                                     {well, QStringLiteral("well"), true, {}}}));
    // The hung reveal lands after the one that was answered first, so the order follows
    // completion, not request.
    VEL_TRY_COMPARE(f.revealed, (QStringList{well, hung}));
}

void TestRemoteFileProvider::previewAnswers_data()
{
    // maxTextBytes is the most text a preview returns before it is marked truncated.
    constexpr qsizetype limit = RemotePreviewLimit::maxTextBytes;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind"); // "text", "truncated", "image", "cannot", "none"
    QTest::addColumn<QByteArray>("text");
    // Missing paths, folders, a FIFO with no writer and a device all fail as cannot-open; an empty
    // file is empty text.
    QTest::newRow("missing") << "gone" << QByteArray() << "cannot" << QByteArray();
    QTest::newRow("folder") << "dir" << QByteArray() << "cannot" << QByteArray();
    QTest::newRow("FIFO without a writer") << "fifo" << QByteArray() << "cannot" << QByteArray();
    QTest::newRow("device") << "/dev/zero" << QByteArray() << "cannot" << QByteArray();
    QTest::newRow("empty file") << "empty" << QByteArray() << "text" << QByteArray();
    const QByteArray full(limit, 'a');
    QTest::newRow("text at the limit") << "full.txt" << full << "text" << full;
    // One byte past the limit gives truncated text of exactly the limit.
    QTest::newRow("one byte over") << "over.txt" << full + "b"
                                   << "truncated" << full;
    // A multi-byte character that would straddle the limit is dropped whole, leaving limit-1 bytes
    // rather than a broken sequence.
    const QByteArray cut = QByteArray(limit - 1, 'a') + "\xe3\x81\x82";
    QTest::newRow("character cut at the limit")
        << "cut.txt" << cut << "truncated" << QByteArray(limit - 1, 'a');
    // Here the character straddles byte 8192 rather than the limit, and the whole file still comes
    // back untruncated.
    const QByteArray split = QByteArray(8191, 'a') + "\xe3\x81\x82";
    QTest::newRow("character cut at the head") << "split.md" << split << "text" << split;
    // An invalid UTF-8 byte after 9000 clean bytes ends the text there, and the reply is marked
    // truncated.
    const QByteArray latin = QByteArray(9000, 'a') + "\xe9t\xe9" + QByteArray(90000, 'b');
    QTest::newRow("stray byte after the head")
        << "latin.txt" << latin << "truncated" << QByteArray(9000, 'a');
    // A zero byte sends the file to the thumbnailer, and so does an SVG name even when its content
    // is text.
    QTest::newRow("zero byte: thumbnail")
        << "data.bin" << QByteArray("PK\0\3", 4) << "image" << QByteArray();
    QTest::newRow("text in a picture type")
        << "drawing.SVG" << QByteArray("<svg/>") << "image" << QByteArray();
}

void TestRemoteFileProvider::previewAnswers()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(QByteArray, text);
    ProviderFixture f;
    f.tree.folder(QStringLiteral("dir"));
    const QString fifo = f.tree.path(QStringLiteral("fifo"));
    // The FIFO exists in every row, but only the FIFO row previews it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString path = name.startsWith(QLatin1Char('/')) ? name : f.tree.path(name);
    // A file is written only when there is content, or for the empty row; the missing path stays
    // absent and the device row uses its absolute path.
    if (!content.isEmpty() || name == QStringLiteral("empty"))
        f.tree.file(name, content);

    const RemoteInbound reply = f.previewOf(path);
    if (kind == QStringLiteral("cannot"))
        QCOMPARE(reply, RemoteInbound(RemoteInbound::PreviewFailed{path, cannotOpen()}));
    if (kind == QStringLiteral("text") || kind == QStringLiteral("truncated")) {
        const RemoteInbound::PreviewText expected{path, QString::fromUtf8(text),
                                                  kind == QStringLiteral("truncated")};
        QCOMPARE(reply, RemoteInbound(expected));
    }
    if (kind == QStringLiteral("image")) {
        const auto *image = reply.as<RemoteInbound::PreviewImage>();
        QVERIFY(image);
        QCOMPARE(QImage::fromData(image->data, "JPEG").size(), QSize(10, 10));
        // The thumbnailer is called exactly once, with this path, for image rows and never for any
        // other row.
        QCOMPARE(*f.thumbnailed, QStringList{path});
    } else {
        QCOMPARE(*f.thumbnailed, QStringList());
    }
}

void TestRemoteFileProvider::previewOpensThroughTheFileSystem()
{
    // An empty thumbnailer fills the optional, so the recording one is not installed.
    ProviderFixture f(RemoteThumbnailer{});
    const QString text = f.tree.file(QStringLiteral("secret.txt"), "hello");
    const QString picture = f.tree.path(QStringLiteral("secret.png"));
    QVERIFY(squareImage(8).save(picture));
    // Both files are readable on disk but fail with EACCES through the fake; the cannot-open
    // replies show that previews open files through the provider's file system.
    f.fileSystem->failCall(Platform::FileSystemCall::OpenFile, text, EACCES);
    f.fileSystem->failCall(Platform::FileSystemCall::OpenFile, picture, EACCES);
    QCOMPARE(f.previewOf(text), RemoteInbound(RemoteInbound::PreviewFailed{text, cannotOpen()}));
    QCOMPARE(f.previewOf(picture),
             RemoteInbound(RemoteInbound::PreviewFailed{picture, cannotOpen()}));
}

void TestRemoteFileProvider::imagePreviewIsAJpegOnWhite()
{
    ProviderFixture f(RemoteThumbnailer{}); // the provider's own, the browser's maker
    // A 2000x1000 transparent picture comes back as 1400x700, with its long side scaled to 1400
    // and its shape kept; the near-white centre shows the transparency placed on white.
    QImage picture(2000, 1000, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QVERIFY(picture.save(f.tree.path(QStringLiteral("wide.png"))));
    // This file opens but is not a picture, so the reply is noPreview rather than cannotOpen.
    f.tree.file(QStringLiteral("broken.png"), "not a picture");

    const RemoteInbound reply = f.previewOf(f.tree.path(QStringLiteral("wide.png")));
    const auto *image = reply.as<RemoteInbound::PreviewImage>();
    QVERIFY(image);
    const QImage decoded = QImage::fromData(image->data, "JPEG");
    QCOMPARE(decoded.size(), QSize(1400, 700));
    QVERIFY(qGray(decoded.pixel(700, 350)) > 250);
    QCOMPARE(f.previewOf(f.tree.path(QStringLiteral("broken.png"))),
             RemoteInbound(RemoteInbound::PreviewFailed{f.tree.path(QStringLiteral("broken.png")),
                                                        noPreview()}));
}

void TestRemoteFileProvider::pdfPreviewShowsTheFirstPage()
{
    ProviderFixture f(RemoteThumbnailer{});
    const QString pdf = f.tree.path(QStringLiteral("letter.pdf"));
    {
        // Two A4 pages, blue then green; a blue centre shows the first page was drawn, at a height
        // of 1400 and a width of about 1400·210/297 ≈ 990.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), Qt::blue);
        writer.newPage();
        painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), Qt::green);
    }
    const RemoteInbound reply = f.previewOf(pdf);
    const auto *image = reply.as<RemoteInbound::PreviewImage>();
    QVERIFY(image);
    QVERIFY(image->data.size() <= RemotePreviewLimit::maxImageBytes);
    const QImage decoded = QImage::fromData(image->data, "JPEG");
    QCOMPARE(decoded.height(), 1400); // A4 is taller than wide
    QVERIFY(qAbs(decoded.width() - 990) <= 1);
    const QRgb middle = decoded.pixel(decoded.width() / 2, decoded.height() / 2);
    QVERIFY(qBlue(middle) > 200 && qGreen(middle) < 60);

    // A FIFO named as a document is still never opened.
    const QString fifo = f.tree.path(QStringLiteral("pipe.pdf"));
    // A FIFO named like a document still fails as cannot-open.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(f.previewOf(fifo), RemoteInbound(RemoteInbound::PreviewFailed{fifo, cannotOpen()}));
}

void TestRemoteFileProvider::largeImagePreviewKeepsWithinTheLimit()
{
    // Noise compresses badly, so the first sizes and qualities do not fit.
    QImage noise(1400, 1400, QImage::Format_RGB32);
    // Random opaque pixels over 1400x1400, so the provider must lower the size or quality until
    // the JPEG fits maxImageBytes, ending narrower than 1400 but at least 64 wide.
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random->generate() | 0xff000000u;
    }
    // This thumbnailer ignores the path and size it is given and always returns the noise.
    ProviderFixture f([noise](const QString &, QSize) { return noise; });
    const QString path = f.tree.file(QStringLiteral("photo.jpg"), "x");
    const RemoteInbound reply = f.previewOf(path);
    const auto *image = reply.as<RemoteInbound::PreviewImage>();
    QVERIFY(image);
    QVERIFY(image->data.size() <= RemotePreviewLimit::maxImageBytes);
    const QImage decoded = QImage::fromData(image->data, "JPEG");
    QVERIFY(decoded.width() < 1400);
    QVERIFY(decoded.width() >= 64);
}

void TestRemoteFileProvider::previewsWaitingAreBounded()
{
    // Thumbnails that hang until the test lets them go, as hostile files would.
    auto gate = std::make_shared<QSemaphore>();
    // Each thumbnail blocks on the semaphore until the test releases permits.
    ProviderFixture f([gate](const QString &, QSize) {
        gate->acquire();
        return squareImage(10);
    });
    const QString path = f.tree.file(QStringLiteral("photo.png"), "x");
    constexpr int asked = 100;
    QList<RemoteInbound> replies;
    // All 100 requests go out at once; some wait on the gate, and the rest are refused at once
    // with noPreview.
    for (int i = 0; i < asked; ++i)
        f.provider.preview(path, [&](const RemoteInbound &reply) { replies.append(reply); });
    // Beyond those that wait, each is answered at once, without a thread.
    const qsizetype refused = replies.size();
    // The refusals must be neither none nor all 100, so a bound on waiting previews exists and is
    // below 100.
    QVERIFY(refused > 0 && refused < asked);
    for (const RemoteInbound &reply : std::as_const(replies))
        QCOMPARE(reply, RemoteInbound(RemoteInbound::PreviewFailed{path, noPreview()}));
    // Enough permits are released for all 100 thumbnails, so every waiting request finishes, the
    // last with an image.
    gate->release(asked);
    VEL_TRY_COMPARE(replies.size(), asked);
    QVERIFY(replies.last().as<RemoteInbound::PreviewImage>());
    // Once through, the queue takes new previews again.
    QVERIFY(f.previewOf(path).as<RemoteInbound::PreviewImage>());
}

VEL_TEST_MAIN(TestRemoteFileProvider)
#include "test_remote_file_provider.moc"
