/*
 * Runs a RenameField inside a shown window and records each outcome its callback receives, either
 * a name or nullopt, in a list. One test types into the field, opens the field's context menu and
 * then an unrelated menu, and expects no outcome until a mouse focus change moves to another line
 * edit. The other test is data-driven: it presses Return on names with whitespace around them and
 * expects nullopt.
 */
#include "../src/ui/rename_field.h"

#include "testsupport/test_main.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using Browser::Ui::RenameField;

// The rename field ends the edit when the user clicks elsewhere, never when the focus
// only visits a popup.
class TestUiRenameField : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void popupsDoNotEndTheEdit();
    void aNameLeftAsItWasIsNoRename_data();
    void aNameLeftAsItWasIsNoRename();
};

void TestUiRenameField::popupsDoNotEndTheEdit()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QList<std::optional<QString>> outcomes;
    auto *field =
        new RenameField(QStringLiteral("notes.txt"), false,
                        [&](const std::optional<QString> &name) { outcomes.append(name); });
    auto *elsewhere = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(elsewhere);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, TestSupport::hangGuardMs));
    field->setFocus();
    VEL_TRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("pla"));
    // Typing "pla" replaces only "notes", so the field starts with the stem selected and the
    // extension left out of the selection.
    QCOMPARE(field->text(), QStringLiteral("pla.txt"));

    // The field's own menu.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                field->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(field, &menuEvent);
    QMenu *menu = nullptr;
    // The assignment inside the retried check keeps the menu that became the active popup, so that
    // it can be closed below.
    VEL_TRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QVERIFY(outcomes.isEmpty());
    menu->close();
    // Closing the menu hands the focus back to the field, and the edit is still open.
    VEL_TRY_VERIFY(field->hasFocus());
    // Any other popup.
    QMenu other;
    other.addAction(QStringLiteral("x"));
    other.popup(window.mapToGlobal(QPoint(0, 0)));
    VEL_TRY_VERIFY(QApplication::activePopupWidget() == &other);
    other.close();
    // A popup the field does not own also leaves the edit open.
    QVERIFY(outcomes.isEmpty());

    // MouseFocusReason stands for a click elsewhere, and it ends the edit with exactly one
    // outcome: the edited text.
    elsewhere->setFocus(Qt::MouseFocusReason);
    QCOMPARE(outcomes, (QList<std::optional<QString>>{QStringLiteral("pla.txt")}));
}

void TestUiRenameField::aNameLeftAsItWasIsNoRename_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("space before") << QStringLiteral(" notes.txt");
    QTest::newRow("space after") << QStringLiteral("notes.txt ");
    QTest::newRow("line end after") << QStringLiteral("notes.txt\n");
}

// Trimmed, the name the field shows would rename the file to another name.
void TestUiRenameField::aNameLeftAsItWasIsNoRename()
{
    QFETCH(QString, name);
    QList<std::optional<QString>> outcomes;
    RenameField field(name, false,
                      [&](const std::optional<QString> &newName) { outcomes.append(newName); });
    // Return ends the edit at once, before any key has changed the text.
    QTest::keyClick(&field, Qt::Key_Return);
    // nullopt means no rename, even though each row's text differs from its trimmed form by
    // whitespace alone.
    QCOMPARE(outcomes, (QList<std::optional<QString>>{std::nullopt}));
}

VEL_TEST_MAIN(TestUiRenameField)
#include "test_ui_rename_field.moc"
