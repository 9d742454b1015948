// The settings page writes every keystroke to the store and follows the store.

#include "tools/custom_actions_settings.h"
#include "tools/custom_actions_store.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Finds every line edit with that object name anywhere under the page, one for each action's card.
QList<QLineEdit *> fields(QWidget *page, const QString &name)
{
    return page->findChildren<QLineEdit *>(name);
}

} // namespace

class TestUiCustomActionsSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void editsGoStraightToTheStore()
    {
        TestSupport::TempSettings settings;
        Tools::CustomActionsStore store(settings.defaults);
        std::unique_ptr<QWidget> page(Tools::makeCustomActionsSettings(store));
        page->show();
        auto *empty = page->findChild<QLabel *>(u"customActionsEmpty"_s);
        QVERIFY(empty->isVisible());

        // Adding makes a store entry at once, named "New Action".
        QTest::mouseClick(page->findChild<QPushButton *>(u"customActionAdd"_s), Qt::LeftButton);
        QCOMPARE(store.actions().size(), 1);
        QVERIFY(!empty->isVisible());
        QCOMPARE(fields(page.get(), u"customActionName"_s).size(), 1);
        QCOMPARE(fields(page.get(), u"customActionName"_s).first()->text(), u"New Action"_s);

        QLineEdit *command = fields(page.get(), u"customActionCommand"_s).first();
        QTest::keyClicks(command, u"ls"_s);
        // After just two keystrokes the stored setting already decodes to the command "ls", with
        // no save step.
        QCOMPARE(Tools::decodeCustomActions(
                     settings.defaults.data(Tools::CustomActionsStore::settingsKey))
                     ->first()
                     .command,
                 u"ls"_s);

        // A change made elsewhere shows in the card without rebuilding it.
        store.setName(store.actions().first().id, u"List"_s);
        QCOMPARE(fields(page.get(), u"customActionName"_s).first()->text(), u"List"_s);
        // The same line edit is still there, so the card was updated in place rather than built
        // again.
        QCOMPARE(fields(page.get(), u"customActionCommand"_s).first(), command);

        // A command that parses text again is warned of as it is typed.
        auto *warning = page->findChild<QLabel *>(u"customActionWarning"_s);
        QVERIFY(!warning->isVisible());
        // Appending a command that runs its text through sh -c brings up a warning that names it.
        QTest::keyClicks(command, u" && sh -c \"wc -c {files}\""_s);
        QVERIFY(warning->isVisible());
        QVERIFY(warning->text().contains(u"sh -c"_s));
        command->clear();
        // When the files are passed to sh -c as separate arguments ("$@"), there is no warning.
        QTest::keyClicks(command, u"sh -c 'wc -c \"$@\"' sh {files}"_s);
        QVERIFY(!warning->isVisible());

        QTest::mouseClick(page->findChild<QPushButton *>(u"customActionDelete"_s), Qt::LeftButton);
        // Deleting empties the store, and the empty label comes back.
        VEL_TRY_VERIFY(store.actions().isEmpty());
        QVERIFY(empty->isVisible());
        QVERIFY(fields(page.get(), u"customActionName"_s).isEmpty());
    }
};

VEL_TEST_MAIN(TestUiCustomActionsSettings)
#include "test_ui_custom_actions_settings.moc"
