#include "../src/ui/browser_widget.h"
#include "browser/git_status_model.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace BrowserTest;

namespace {

// A browser widget on /repo, a working tree of its own, whose Git commands are recorded
// and succeed.
struct ShownConfirmation
{
    Fixture f;
    QList<QStringList> commands;
    bool changeFails = false; // discards and branch switches
    std::unique_ptr<Browser::Ui::BrowserWidget> widget;

    ShownConfirmation()
    {
        f.git = [this](const QStringList &arguments) -> Core::Result<QByteArray> {
            if (arguments.contains(QStringLiteral("checkout")))
                commands.append(arguments);
            if (arguments.contains(QStringLiteral("--show-toplevel")))
                return QByteArray("/repo\n");
            if (changeFails && (arguments.contains(QStringLiteral("checkout")) ||
                                arguments.contains(QStringLiteral("switch"))))
                return Core::fail(QStringLiteral("refused"), 1);
            return QByteArray();
        };
        Browser::BrowserContext context;
        context.root.path = QStringLiteral("/repo");
        context.currentFolder = [] { return QStringLiteral("/repo"); };
        widget = std::make_unique<Browser::Ui::BrowserWidget>(context, f.services());
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get(), TestSupport::hangGuardMs));
        f.queue.finishAll();
        // Git is asked once the browser has painted with its rows shown.
        VEL_TRY_VERIFY(!f.queue.jobs.isEmpty() ||
                       static_cast<bool>(widget->view().gitStatus().status()));
        f.queue.finishAll();
    }

    QMessageBox *confirmation() const
    {
        return widget->findChild<QMessageBox *>(QStringLiteral("discardConfirmation"));
    }
};

} // namespace

class TestUiDiscardConfirmation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void confirmingDiscardsAndCloses();
    void cancellingKeepsTheFile();
    void namesAreShownAsTheyAre();
};

void TestUiDiscardConfirmation::confirmingDiscardsAndCloses()
{
    ShownConfirmation s;
    s.widget->view().sheets().setGitDiscardTarget(item(QStringLiteral("/repo/plan.md")));
    VEL_TRY_VERIFY(s.confirmation());
    QCOMPARE(s.confirmation()->text(), QStringLiteral("Discard changes to “plan.md”?"));
    auto *discard = s.confirmation()->findChild<QPushButton *>(QStringLiteral("discardChanges"));
    QCOMPARE(discard->text(), QStringLiteral("Discard Changes"));
    discard->click();
    QVERIFY(!s.widget->view().sheets().gitDiscardTarget());
    VEL_TRY_VERIFY(!s.confirmation());
    s.f.queue.finishAll();
    QCOMPARE(s.commands.size(), 1);
    QCOMPARE(s.commands.first().last(), QStringLiteral(":(literal)/repo/plan.md"));
}

void TestUiDiscardConfirmation::cancellingKeepsTheFile()
{
    ShownConfirmation s;
    s.widget->view().sheets().setGitDiscardTarget(item(QStringLiteral("/repo/plan.md")));
    VEL_TRY_VERIFY(s.confirmation());
    s.confirmation()->reject();
    QVERIFY(!s.widget->view().sheets().gitDiscardTarget());
    s.f.queue.finishAll();
    QVERIFY(s.commands.isEmpty());
    // Clearing the target from elsewhere closes the question too.
    s.widget->view().sheets().setGitDiscardTarget(item(QStringLiteral("/repo/plan.md")));
    VEL_TRY_VERIFY(s.confirmation());
    s.widget->view().sheets().setGitDiscardTarget(std::nullopt);
    VEL_TRY_VERIFY(!s.confirmation());
}

// A name that looks like markup is shown as it is, in every question and alert that
// carries user text; as markup it would hide the rest of the question.
void TestUiDiscardConfirmation::namesAreShownAsTheyAre()
{
    const QString hostile = QStringLiteral("<h1>a.txt<br>x<!--");
    const QString path = QStringLiteral("/repo/") + hostile;
    ShownConfirmation s;
    s.changeFails = true;
    s.f.disk[QStringLiteral("/repo")] = {item(path)};
    s.widget->view().reload(false);
    s.f.queue.finishAll();
    const auto checkPlain = [&](const char *name) {
        QMessageBox *box = nullptr;
        VEL_TRY_VERIFY((box = s.widget->findChild<QMessageBox *>(QString::fromUtf8(name))));
        bool seen = false;
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            if (!label->text().contains(hostile))
                continue;
            seen = true;
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QVERIFY2(seen, name);
        // The window manager would cut the name short in the title bar.
        QVERIFY(!box->windowTitle().contains(hostile));
        box->reject();
        VEL_TRY_VERIFY(!s.widget->findChild<QMessageBox *>(QString::fromUtf8(name)));
    };
    s.widget->view().selection().set({path});
    s.widget->view().commands().deletePermanentlyCommand();
    checkPlain("deleteConfirmation");
    s.widget->view().sheets().setGitDiscardTarget(item(path));
    checkPlain("discardConfirmation");
    // The alert of a failed switch names the branch.
    s.widget->view().gitStatus().switchBranch(hostile);
    s.f.queue.finishAll();
    checkPlain("gitAlert");
}

VEL_TEST_MAIN(TestUiDiscardConfirmation)
#include "test_ui_discard_confirmation.moc"
