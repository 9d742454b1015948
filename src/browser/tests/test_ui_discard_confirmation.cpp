#include "../src/ui/browser_widget.h"
#include "browser/git_status_model.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace BrowserTest;

namespace {

// A browser widget on /repo whose Git commands are recorded and succeed.
struct Shown
{
    Fixture f;
    QList<QStringList> commands;
    std::unique_ptr<Browser::Ui::BrowserWidget> widget;

    Shown()
    {
        f.git = [this](const QStringList &arguments) -> Core::Result<QByteArray> {
            if (arguments.contains(QStringLiteral("checkout")))
                commands.append(arguments);
            return QByteArray();
        };
        Browser::BrowserContext context;
        context.root.path = QStringLiteral("/repo");
        context.currentFolder = [] { return QStringLiteral("/repo"); };
        widget = std::make_unique<Browser::Ui::BrowserWidget>(context, f.services());
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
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
};

void TestUiDiscardConfirmation::confirmingDiscardsAndCloses()
{
    Shown s;
    s.widget->view().setGitDiscardTarget(item(QStringLiteral("/repo/plan.md")));
    QTRY_VERIFY(s.confirmation());
    QCOMPARE(s.confirmation()->text(), QStringLiteral("Discard changes to “plan.md”?"));
    auto *discard = s.confirmation()->findChild<QPushButton *>(QStringLiteral("discardChanges"));
    QCOMPARE(discard->text(), QStringLiteral("Discard Changes"));
    discard->click();
    QVERIFY(!s.widget->view().gitDiscardTarget());
    QTRY_VERIFY(!s.confirmation());
    s.f.queue.finishAll();
    QCOMPARE(s.commands.size(), 1);
    QCOMPARE(s.commands.first().last(), QStringLiteral(":(literal)plan.md"));
}

void TestUiDiscardConfirmation::cancellingKeepsTheFile()
{
    Shown s;
    s.widget->view().setGitDiscardTarget(item(QStringLiteral("/repo/plan.md")));
    QTRY_VERIFY(s.confirmation());
    s.confirmation()->reject();
    QVERIFY(!s.widget->view().gitDiscardTarget());
    s.f.queue.finishAll();
    QVERIFY(s.commands.isEmpty());
    // Clearing the target from elsewhere closes the question too.
    s.widget->view().setGitDiscardTarget(item(QStringLiteral("/repo/plan.md")));
    QTRY_VERIFY(s.confirmation());
    s.widget->view().setGitDiscardTarget(std::nullopt);
    QTRY_VERIFY(!s.confirmation());
}

VEL_TEST_MAIN(TestUiDiscardConfirmation)
#include "test_ui_discard_confirmation.moc"
