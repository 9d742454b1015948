// The tools on a selection in the assembled application: renaming several items at once
// through the batch sheet, and a custom action run by a real login shell on the selected
// files.

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "tools/custom_action_runner.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using TestSupport::WindowFixture;
using namespace Qt::StringLiterals;

namespace {

// The application's first window showing one folder, with rows to select.
struct ToolsWindow
{
    Window::Ui::MainWindow *window = nullptr;
    QTableView *table = nullptr;

    ToolsWindow(WindowFixture &f, const QString &folder)
    {
        window = f.startApplication().windows().first();
        WindowFixture::tabsOf(window).showUnregisteredFolder(folder);
        window->resize(1200, 700);
        window->show();
        table = window->findChild<QTableView *>(u"fileListTable"_s);
    }

    QStringList names(const QModelIndexList &rows) const
    {
        QStringList shown;
        for (const QModelIndex &row : rows)
            shown.append(table->model()->index(row.row(), 0).data().toString());
        shown.sort();
        return shown;
    }

    void selectRows(std::initializer_list<int> rows)
    {
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
        table->setFocus();
    }
};

} // namespace

class TestBatchRenameAndActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rename with two items selected opens the sheet; "Change" renames them on disk and
    // selects them under their new names.
    void batchRenameFromTheSelection()
    {
        WindowFixture f;
        const QString folder = f.tree.folder(u"work"_s);
        for (const QString &name : {u"a.txt"_s, u"b.jpg"_s, u"c.txt"_s})
            f.tree.file(u"work/"_s + name, name.toUtf8());
        ToolsWindow w(f, folder);
        VEL_TRY_COMPARE(w.table->model()->rowCount(), 3);
        w.selectRows({0, 1});
        f.post(Core::Names::tessalineRename, static_cast<QObject *>(w.window));
        QDialog *sheet = nullptr;
        VEL_TRY_VERIFY((sheet = w.window->findChild<QDialog *>(u"batchRenameSheet"_s)));

        auto *base = sheet->findChild<QLineEdit *>(u"batchRenameBase"_s);
        QTest::keyClick(base, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(base, u"Trip"_s);
        QTest::mouseClick(sheet->findChild<QPushButton *>(u"batchRenameChange"_s), Qt::LeftButton);
        QCOMPARE(f.tree.read(u"work/Trip 1.txt"_s), QByteArray("a.txt"));
        QCOMPARE(f.tree.read(u"work/Trip 2.jpg"_s), QByteArray("b.jpg"));
        QVERIFY(f.tree.exists(u"work/c.txt"_s));
        VEL_TRY_COMPARE(w.names(w.table->selectionModel()->selectedRows()),
                        (QStringList{u"Trip 1.txt"_s, u"Trip 2.jpg"_s}));
        VEL_TRY_VERIFY(!w.window->findChild<QDialog *>(u"batchRenameSheet"_s));
    }

    // The palette's command reaches the browser of the key window, which runs the action
    // on its selection in the folder it shows.
    void customActionOnTheSelection()
    {
        WindowFixture f;
        const QString folder = f.tree.folder(u"work"_s);
        for (const QString &name : {u"a b.txt"_s, u"it's.txt"_s, u"c.txt"_s})
            f.tree.file(u"work/"_s + name);
        ToolsWindow w(f, folder);
        VEL_TRY_COMPARE(w.table->model()->rowCount(), 3);
        if (!WindowFixture::activate(w.window))
            QSKIP("the platform never activates the window");
        w.selectRows({0, 2});
        auto *runner = f.app->findChild<Tools::CustomActionRunner *>();
        QVERIFY(runner);
        QSignalSpy ended(runner, &Tools::CustomActionRunner::finished);
        const Core::CustomAction action{u"0F8E5E4A-1B2C-4D3E-9F00-AABBCCDDEEFF"_s, u"List"_s,
                                        u"printf '%s\\n' {files} > listed"_s};
        f.commandCenter().postIn(w.window, Core::Names::tessalineRunCustomAction, {},
                                 {{Core::customActionKey, QVariant::fromValue(action)}});
        VEL_TRY_VERIFY(f.tree.exists(u"work/listed"_s));
        VEL_TRY_COMPARE(f.tree.read(u"work/listed"_s),
                        (folder + u"/a b.txt\n"_s + folder + u"/it's.txt\n"_s).toUtf8());
        // Quitting lets a running action's process go on by itself; the test waits for
        // the shell to end before it ends the application.
        VEL_TRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.first().at(2).toInt(), 0);
    }
};

VEL_TEST_MAIN(TestBatchRenameAndActions)
#include "test_batch_rename_and_actions.moc"
