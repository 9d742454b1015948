// A folder the user names is shown once the disk, asked off the main thread, says it is
// one: a network mount that hangs holds neither the window nor the next request, and a
// later request supersedes one still waiting.

#include "../src/ui/folder_opener.h"

#include "app/browser_tabs_model.h"
#include "app/main_window_state.h"
#include "app/registered_folders.h"
#include "platform/fake_file_system.h"

#include "testsupport/background_work.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QSemaphore>

#include <atomic>

using Window::Ui::FolderOpener;
using namespace Qt::StringLiterals;

namespace {

// A window's tabs and a file system whose status calls on the "hung" folder block until
// the test lets them go, as those on a mount whose server stopped answering do.
struct Fixture : TestSupport::TempSettings
{
    App::BrowserTabsModel tabs{defaults};
    App::NoRegisteredFolders folders;
    App::MainWindowState state{tabs, folders};
    Platform::FakeFileSystem fileSystem;
    FolderOpener opener{fileSystem, state};
    QString hung = tree.folder(u"hung"_s);
    QString docs = tree.folder(u"docs"_s);
    QString file = tree.file(u"notes.txt"_s, "x");
    QSemaphore release;
    std::atomic<int> blocked = 0;

    Fixture()
    {
        fileSystem.setBeforeCall([this](Platform::FileSystemCall call, const QString &path) {
            if (call != Platform::FileSystemCall::Status || path != hung)
                return;
            ++blocked;
            // Bounded only so that a fault fails the test instead of hanging it.
            (void)release.tryAcquire(1, TestSupport::hangGuardMs);
        });
    }
    // The checks use the file system, which the fixture owns: they end first.
    ~Fixture()
    {
        release.release(100);
        (void)TestSupport::waitForBackgroundWork();
    }
    QString shown() const
    {
        const App::BrowserTab *active = tabs.activeTab();
        return active ? active->currentPath.value_or(QString()) : QString();
    }
};

} // namespace

class TestFolderOpener : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsOnlyFolders_data();
    void showsOnlyFolders();
    void aHungMountIsSupersededByTheNextRequest();
};

void TestFolderOpener::showsOnlyFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFolder");
    QTest::newRow("a folder") << u"docs"_s << true;
    QTest::newRow("a file") << u"notes.txt"_s << false;
    QTest::newRow("nothing there") << u"missing"_s << false;
}

void TestFolderOpener::showsOnlyFolders()
{
    QFETCH(QString, name);
    QFETCH(bool, isFolder);
    Fixture f;
    std::optional<bool> answer;
    f.opener.open(f.tree.path(name), [&answer](bool folder) { answer = folder; });
    VEL_TRY_VERIFY(answer);
    QCOMPARE(*answer, isFolder);
    QCOMPARE(f.shown(), isFolder ? f.tree.path(name) : QString());
}

// The request returns at once while the disk does not answer; the next one is shown
// when its answer comes, and the first one's late answer changes nothing.
void TestFolderOpener::aHungMountIsSupersededByTheNextRequest()
{
    Fixture f;
    QStringList answers;
    f.opener.open(f.hung, [&answers](bool) { answers.append(u"hung"_s); });
    VEL_TRY_COMPARE(f.blocked.load(), 1);
    QCOMPARE(f.shown(), QString());
    f.opener.open(f.docs, [&answers](bool) { answers.append(u"docs"_s); });
    VEL_TRY_COMPARE(f.shown(), f.docs);
    f.release.release();
    QVERIFY(TestSupport::waitForBackgroundWork());
    QCoreApplication::processEvents();
    QCOMPARE(f.shown(), f.docs);
    QCOMPARE(answers, QStringList{u"docs"_s});
}

VEL_TEST_MAIN(TestFolderOpener)
#include "test_folder_opener.moc"
