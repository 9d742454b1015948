// The search field of a browser on screen: typing searches, the scope buttons switch
// the prompt and the search, the status line follows the search, Escape clears, and
// the save-search alert stores a smart folder.

#include "browser/browser_widget.h"
#include "browser/file_browser_view.h"
#include "browser/folder_search.h"
#include "browser_fixture.h"
#include "core/notification_names.h"

#include "testsupport/test_main.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

using namespace BrowserTest;

namespace {

struct FieldFixture : Fixture
{
    Core::SmartFoldersStore store{settings.defaults};
    std::unique_ptr<QWidget> widget;
    QLineEdit *field = nullptr;
    QLabel *status = nullptr;

    FieldFixture()
    {
        smartFolders = &store;
        disk[QStringLiteral("/docs")] = {item(QStringLiteral("/docs/notes.txt")),
                                         item(QStringLiteral("/docs/plan.md"))};
        widget.reset(Browser::Ui::makeBrowserWidget(
            tabContext(QStringLiteral("/docs"), QStringLiteral("/docs")), services()));
        widget->resize(900, 500);
        widget->show();
        queue.finishAll();
        keyWindow = widget.get();
        field = widget->findChild<QLineEdit *>(QStringLiteral("searchField"));
        status = widget->findChild<QLabel *>(QStringLiteral("searchStatus"));
    }
    Browser::FileBrowserView &view() { return *widget->findChild<Browser::FileBrowserView *>(); }
    int tableRows() { return widget->findChild<QTableView *>()->model()->rowCount(); }
};

} // namespace

class TestUiSearchField : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typingSearchesAndShowsStatus()
    {
        FieldFixture f;
        QVERIFY(f.field && f.status);
        QCOMPARE(f.field->placeholderText(), QStringLiteral("Search this folder"));
        QVERIFY(f.status->isHidden());
        QCOMPARE(f.tableRows(), 2);

        QTest::keyClicks(f.field, QStringLiteral("NOTE"));
        QCOMPARE(f.view().search().text(), QStringLiteral("NOTE"));
        QVERIFY(f.status->isVisible());
        QCOMPARE(f.status->text(), QStringLiteral("Searching…"));
        // The search runs in the background (beside a relisting when the window became
        // the active one).
        VEL_TRY_VERIFY(std::any_of(f.queue.jobs.cbegin(), f.queue.jobs.cend(), [](const auto &job) {
            return qobject_cast<Browser::FolderSearch *>(job.context) != nullptr;
        }));
        f.queue.finishAll();
        QCOMPARE(f.status->text(), QStringLiteral("1 found"));
        QCOMPARE(f.tableRows(), 1);

        // Contents: the prompt says so and the search runs again at once.
        f.widget->findChild<QToolButton *>(QStringLiteral("searchScopeContent"))->click();
        QCOMPARE(f.field->placeholderText(),
                 QStringLiteral("Search this folder including file contents"));
        QCOMPARE(f.queue.jobs.size(), 1);
        QCOMPARE(f.status->text(), QStringLiteral("Searching…"));

        // Down goes on to the results and keeps the search; Escape clears it.
        QTest::keyClick(f.field, Qt::Key_Down);
        QCOMPARE(f.field->text(), QStringLiteral("NOTE"));
        QTest::keyClick(f.field, Qt::Key_Escape);
        QVERIFY(f.field->text().isEmpty());
        QVERIFY(f.status->isHidden());
        QCOMPARE(f.tableRows(), 2);
    }

    // Either prompt shows whole: the contents one is longer than the field once was.
    void fieldFitsItsPrompt()
    {
        FieldFixture f;
        const auto fits = [&] {
            const int text = f.field->fontMetrics().horizontalAdvance(f.field->placeholderText());
            // Room beside the text for the frame, its margins and the clear button.
            return f.field->width() >= text + 40;
        };
        VEL_TRY_VERIFY(fits());
        f.widget->findChild<QToolButton *>(QStringLiteral("searchScopeContent"))->click();
        VEL_TRY_VERIFY2(fits(), qPrintable(QString::number(f.field->width())));
    }

    // The field's clear button appears with the first text and clears it.
    void clearButtonClearsTheText()
    {
        FieldFixture f;
        const auto clearButton = [&] { return f.field->findChild<QToolButton *>(); };
        QVERIFY(!clearButton() || !clearButton()->isVisible());
        QTest::keyClicks(f.field, QStringLiteral("plan"));
        QVERIFY(clearButton());
        VEL_TRY_VERIFY(clearButton()->isVisible());
        QTest::mouseClick(clearButton(), Qt::LeftButton);
        QVERIFY(f.field->text().isEmpty());
        QVERIFY(f.view().search().text().isEmpty());
    }

    void focusCommandAndSmartFolderFillTheField()
    {
        FieldFixture f;
        f.post(Core::Names::tessalineFocusSearch);
        QVERIFY(f.view().search().isPresented());
        Core::SmartFolder saved{QUuid::createUuid(), QStringLiteral("Plans"),
                                QStringLiteral("plan"), QStringLiteral("/docs")};
        f.post(Core::Names::tessalineApplySearch, QVariant::fromValue(saved));
        QCOMPARE(f.field->text(), QStringLiteral("plan"));
    }

    void saveSearchAlertStoresASmartFolder()
    {
        FieldFixture f;
        QTest::keyClicks(f.field, QStringLiteral("plan"));
        f.post(Core::Names::tessalineSaveSearch);
        auto *alert = f.widget->findChild<QDialog *>(QStringLiteral("saveSearchAlert"));
        QVERIFY(alert);
        auto *name = alert->findChild<QLineEdit *>(QStringLiteral("smartFolderName"));
        QCOMPARE(name->text(), QStringLiteral("plan"));
        name->setText(QStringLiteral("My plans"));
        alert->findChild<QPushButton *>(QStringLiteral("saveSearch"))->click();
        QCOMPARE(f.store.folders().size(), 1);
        QCOMPARE(f.store.folders().first().name, QStringLiteral("My plans"));
        QCOMPARE(f.store.folders().first().query, QStringLiteral("plan"));
        QVERIFY(!f.view().search().isSavingSearch());
    }
};

VEL_TEST_MAIN(TestUiSearchField)
#include "test_ui_search_field.moc"
