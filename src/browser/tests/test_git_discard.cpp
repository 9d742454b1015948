/*
 * Tests the confirmation for discarding one file's Git changes against a scripted git function.
 * The Discard fixture records every argument list, answers the top-level query with /repo, can
 * make checkout fail, and opens a browser on /repo, then clears the commands of that first
 * appearance. Each test sets a discard target on the view's sheets, then confirms or cancels. It
 * runs the background queue and checks the title, the checkout arguments and the error that the
 * Git status reports.
 */
#include "browser/git_status_model.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"

using namespace BrowserTest;

// The discard confirmation: its title, that confirming closes it at once, and what
// Git is asked to do.
class TestGitDiscard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titleNamesTheFile();
    void confirmingClosesAtOnceAndNamesTheFileLiterally();
    void failureShowsTheGitAlert();
    void cancellingRunsNothing();
};

namespace {

struct Discard
{
    Fixture f;
    QList<QStringList> commands;
    // When true, every checkout call fails with exit code 1, which the failure test uses.
    bool fails = false;
    std::unique_ptr<Browser::FileBrowserView> view;

    Discard()
    {
        // /repo is a working tree of its own, with nothing changed.
        f.git = [this](const QStringList &arguments) -> Core::Result<QByteArray> {
            commands.append(arguments);
            if (arguments.contains(QStringLiteral("--show-toplevel")))
                return QByteArray("/repo\n");
            if (fails && arguments.contains(QStringLiteral("checkout")))
                return Core::fail(QStringLiteral("refused"), 1);
            return QByteArray();
        };
        view = f.browser(QStringLiteral("/repo"), QStringLiteral("/repo"));
        view->appear();
        f.queue.finishAll();
        // The commands from opening the view are dropped, so each test sees only what the discard
        // runs.
        commands.clear();
    }
};

} // namespace

void TestGitDiscard::titleNamesTheFile()
{
    Discard d;
    // With no target the title is empty.
    QCOMPARE(d.view->sheets().discardConfirmationTitle(), QString());
    d.view->sheets().setGitDiscardTarget(item(QStringLiteral("/repo/notes.md")));
    QCOMPARE(d.view->sheets().discardConfirmationTitle(),
             QStringLiteral("Discard changes to “notes.md”?"));
}

void TestGitDiscard::confirmingClosesAtOnceAndNamesTheFileLiterally()
{
    Discard d;
    d.view->sheets().setGitDiscardTarget(item(QStringLiteral("/repo/src/*.txt")));
    d.view->sheets().discardGitChanges();
    // Confirming clears the target straight away, before Git has run.
    QVERIFY(!d.view->sheets().gitDiscardTarget());
    QVERIFY(d.commands.isEmpty()); // Git runs in the background
    d.f.queue.finishAll();
    QVERIFY(!d.commands.isEmpty());
    const QStringList checkout = d.commands.first();
    // The path is passed after "--" with the literal prefix, so the "*" in the name is not
    // expanded as a pattern and only the file named that way is restored.
    QCOMPARE(checkout.mid(checkout.indexOf(QStringLiteral("-C"))),
             (QStringList{QStringLiteral("-C"), QStringLiteral("/repo"), QStringLiteral("checkout"),
                          QStringLiteral("--"), QStringLiteral(":(literal)/repo/src/*.txt")}));
    QVERIFY(!d.view->gitStatus().lastError());
}

void TestGitDiscard::failureShowsTheGitAlert()
{
    Discard d;
    d.fails = true;
    d.view->sheets().setGitDiscardTarget(item(QStringLiteral("/repo/a.txt")));
    d.view->sheets().discardGitChanges();
    d.f.queue.finishAll();
    // A failed checkout surfaces as this message on the Git status.
    QCOMPARE(d.view->gitStatus().lastError(), QStringLiteral("Couldn't discard the change."));
}

void TestGitDiscard::cancellingRunsNothing()
{
    Discard d;
    d.view->sheets().setGitDiscardTarget(item(QStringLiteral("/repo/a.txt")));
    // Clearing the target is how cancelling works; confirming afterwards runs no Git command.
    d.view->sheets().setGitDiscardTarget(std::nullopt);
    d.view->sheets().discardGitChanges();
    d.f.queue.finishAll();
    QVERIFY(d.commands.isEmpty());
}

VEL_TEST_MAIN_CORE(TestGitDiscard)
#include "test_git_discard.moc"
