// The sidebar's own dialogs as a person answers them: with the keyboard, Return taking
// the button that the dialog offers for what was typed.

#include "sidebar/sidebar_dialogs.h"

#include "testsupport/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using Choice = Sidebar::SidebarDialogs::DisplayNameChoice;

namespace {

// Once the modal dialog is up, hands its text field to the step.
void whenTheDialogShows(std::function<void(QLineEdit &)> step)
{
    QTimer::singleShot(0, qApp, [step = std::move(step)] {
        QWidget *dialog = QApplication::activeModalWidget();
        QLineEdit *field = dialog ? dialog->findChild<QLineEdit *>() : nullptr;
        if (!field) {
            // Close whatever is up so that the test ends with a failure, not a hang.
            if (auto *modal = qobject_cast<QDialog *>(dialog))
                modal->reject();
            return;
        }
        step(*field);
    });
}

} // namespace

class TestUiStandardDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Return in the display-name field changes the name to what was typed: the Reset
    // button, laid out first, must not take Return for itself.
    void returnChangesTheDisplayNameToWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("choice");
        QTest::newRow("a new name") << u"Quarterly"_s << int(Choice::Change);
        QTest::newRow("an empty field") << QString() << int(Choice::Change);
    }
    void returnChangesTheDisplayNameToWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, choice);
        whenTheDialogShows([typed](QLineEdit &field) {
            field.setText(typed);
            QTest::keyClick(&field, Qt::Key_Return);
        });
        Sidebar::StandardSidebarDialogs dialogs;
        const auto answer = dialogs.askDisplayName(nullptr, u"Reports"_s, u"details"_s);
        QCOMPARE(int(answer.choice), choice);
        QCOMPARE(answer.text, typed);
    }

    // Escape leaves the name as it was.
    void escapeCancels()
    {
        whenTheDialogShows([](QLineEdit &field) {
            field.setText(u"Quarterly"_s);
            QTest::keyClick(&field, Qt::Key_Escape);
        });
        Sidebar::StandardSidebarDialogs dialogs;
        const auto answer = dialogs.askDisplayName(nullptr, u"Reports"_s, u"details"_s);
        QCOMPARE(int(answer.choice), int(Choice::Cancel));
    }
};

VEL_TEST_MAIN(TestUiStandardDialogs)
#include "test_ui_standard_dialogs.moc"
