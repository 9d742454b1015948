// Searching from the assembled window: the focus-search command puts the keyboard in
// the field, a content search walks the real folder, and a saved search lands in the
// smart folders.

#include "core/notification_names.h"
#include "core/smart_folders_store.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/browser_part.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using TestSupport::WindowFixture;

class TestSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contentSearchFindsTextBelowTheFolder()
    {
        WindowFixture f;
        // Two files hold the word in different case, and memo.txt sits three folders below docs,
        // so the content search has to walk subfolders and ignore case; other.txt matches nothing.
        f.tree.file(QStringLiteral("docs/plan.md"), "the quarterly plan");
        f.tree.file(QStringLiteral("docs/deep/er/memo.txt"), "QUARTERLY figures");
        f.tree.file(QStringLiteral("docs/other.txt"), "nothing");
        Core::SmartFoldersStore smartFolders(*f.defaults);
        // The store is handed to the services before the browser maker and window are built from
        // them, so the saved search can be read back from it at the end.
        f.services.smartFolders = &smartFolders;
        f.services.parts.makeBrowserView = Window::browserMaker(f.services);
        auto window = f.makeWindow(App::BrowserTabsModel::Restore::Nothing);
        const QString docs = f.tree.path(QStringLiteral("docs"));
        WindowFixture::tabsOf(window.get()).showUnregisteredFolder(docs);
        window->show();
        auto *field = window->findChild<QLineEdit *>(QStringLiteral("searchField"));
        auto *table = window->findChild<QTableView *>(QStringLiteral("fileListTable"));
        QVERIFY(field && table);
        // Before any search, the list shows the three direct entries of docs: plan.md, the deep
        // folder and other.txt.
        VEL_TRY_COMPARE(table->model()->rowCount(), 3);
        // The window is activated first, because hasFocus only reports true for a widget in the
        // active window.
        QVERIFY(WindowFixture::activate(window.get()));
        f.post(Core::Names::tessalineFocusSearch);
        VEL_TRY_VERIFY(field->hasFocus());

        window->findChild<QToolButton *>(QStringLiteral("searchScopeContent"))->click();
        field->setText(QStringLiteral("Quarterly"));
        // The count falls from 3 to 2: "Quarterly" matches "the quarterly plan" and "QUARTERLY
        // figures", and other.txt drops out.
        VEL_TRY_COMPARE(table->model()->rowCount(), 2);
        QStringList names;
        for (int row = 0; row < 2; ++row)
            names.append(table->model()->index(row, 0).data().toString());
        // The comparison also fixes the order, with memo.txt ahead of plan.md.
        QCOMPARE(names, (QStringList{QStringLiteral("memo.txt"), QStringLiteral("plan.md")}));

        f.post(Core::Names::tessalineSaveSearch,
               QVariant::fromValue(static_cast<QObject *>(window.get())));
        // The button is looked up only after the save-search command has been posted with the
        // window as its object.
        auto *save = window->findChild<QPushButton *>(QStringLiteral("saveSearch"));
        QVERIFY(save);
        save->click();
        QCOMPARE(smartFolders.folders().size(), 1);
        // The saved entry keeps the folder the search ran in and the query exactly as typed.
        QCOMPARE(smartFolders.folders().first().scopePath, docs);
        QCOMPARE(smartFolders.folders().first().query, QStringLiteral("Quarterly"));
    }
};

VEL_TEST_MAIN(TestSearch)
#include "test_search.moc"
