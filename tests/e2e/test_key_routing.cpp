// Keys and menu commands in an assembled window: what the terminal or a field can use
// goes there, and the file commands act only while the file list has the focus.
#include "platform/fake_pseudo_terminal.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"
#include "terminal/ui/bell_terminal_view.h"
#include "terminal/ui/terminal_pane.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/browser_part.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTest>

using Platform::FakePseudoTerminal;
using TestSupport::WindowFixture;

class TestKeyRouting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void keysTypedInTheTerminalReachTheShellOnly();
    void menuCommandsActOnTheFocusedTerminal();
    void theFileListKeepsItsKeys();
    void aFieldKeepsItsEditingKeys();
    void theFirstPageSaysHowToShowTheTerminal();
    void closingTheTerminalLeavesTheFocusInTheFileList();

private:
    Terminal::Ui::BellTerminalView *terminalView() const
    {
        return m_window->findChild<Terminal::Ui::TerminalPane *>()->currentView();
    }
    FakePseudoTerminal &shell() const
    {
        return static_cast<FakePseudoTerminal &>(terminalView()->session().terminal());
    }
    QTableView *table() const
    {
        return m_window->findChild<QTableView *>(QStringLiteral("fileListTable"));
    }
    // Selects the file, again if a later listing of the folder dropped the selection.
    bool selectFile()
    {
        if (!TestSupport::waitFor([this] { return table()->model()->rowCount() == 1; }))
            return false;
        // Not selectRow(): it reads the modifier keys, which earlier key clicks of the
        // test may leave pressed.
        table()->selectionModel()->select(table()->model()->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
        return table()->selectionModel()->selectedRows().size() == 1;
    }
    void trigger(const char *commandId)
    {
        auto *action = m_window->findChild<QAction *>(QString::fromLatin1(commandId));
        QVERIFY(action);
        action->trigger();
        QCoreApplication::processEvents();
    }
    bool fileExists() const { return m_fixture->tree.exists(QStringLiteral("docs/a.txt")); }

    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<Window::Ui::MainWindow> m_window;
};

void TestKeyRouting::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->tree.file(QStringLiteral("docs/a.txt"), "a");
    m_fixture->defaults->setValue(QStringLiteral("terminalEnabled"), true);
    // The focus stays where the test puts it, wherever the pointer is.
    m_fixture->defaults->setValue(QStringLiteral("paneFocusFollowsMouse"), false);
    m_fixture->services.parts.makeBrowserView = Window::browserMaker(m_fixture->services);
    m_window = m_fixture->windowOn(m_fixture->tree.path(QStringLiteral("docs")));
    QVERIFY(WindowFixture::activate(m_window.get()));
    VEL_TRY_VERIFY(terminalView());
    terminalView()->setFocus();
    VEL_TRY_VERIFY(terminalView()->hasFocus());
    shell().clearWritten();
}

void TestKeyRouting::cleanup()
{
    m_window.reset();
    m_fixture.reset();
}

void TestKeyRouting::keysTypedInTheTerminalReachTheShellOnly()
{
    QVERIFY(selectFile());
    QWidget *view = terminalView();
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_F2);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QVERIFY(shell().written().startsWith(QByteArray("\x1b[3~\x1b[3;2~\x1bOQ\x03")));
    QVERIFY(shell().written().contains("pasted"));
    QVERIFY(fileExists());
    QVERIFY(!m_window->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation")));
    QVERIFY(!m_window->findChild<QLineEdit *>(QStringLiteral("renameField")));
    QVERIFY(view->hasFocus());
    // The window's own Ctrl+Shift keys still work from the terminal.
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(WindowFixture::tabsOf(m_window.get()).tabs().size(), 2);
}

void TestKeyRouting::menuCommandsActOnTheFocusedTerminal()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("from the menu"));
    trigger("edit.paste");
    QCOMPARE(shell().written(), QByteArray("from the menu"));
    // Edit > Copy copies the terminal's selection, of which there is none: the clipboard
    // keeps its text instead of getting the selected file.
    trigger("edit.copy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("from the menu"));
    // Edit > Select All and Copy take the terminal's text, not the folder's files.
    shell().pushOutput("$ ls\r\na.txt\r\n$ ");
    QVERIFY(selectFile());
    trigger("edit.selectAll");
    trigger("edit.copy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("$ ls\na.txt\n$"));
    QCOMPARE(table()->selectionModel()->selectedRows().size(), 1);
    trigger("file.trash");
    QVERIFY(fileExists());
}

void TestKeyRouting::theFileListKeepsItsKeys()
{
    table()->setFocus();
    VEL_TRY_VERIFY(table()->hasFocus());
    QVERIFY(selectFile());
    QTest::keyClick(table(), Qt::Key_Delete);
    VEL_TRY_VERIFY(!fileExists());
    QVERIFY(shell().written().isEmpty());
}

void TestKeyRouting::aFieldKeepsItsEditingKeys()
{
    QVERIFY(selectFile());
    auto *field = new QLineEdit(m_window->findChild<QWidget *>(QStringLiteral("sidebarColumn")));
    field->show();
    field->setText(QStringLiteral("abc"));
    field->setFocus();
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QStringLiteral("bc"));
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QStringLiteral("b"));
    QTest::keyClick(field, Qt::Key_F2);
    QVERIFY(fileExists());
    QVERIFY(!m_window->findChild<QLineEdit *>(QStringLiteral("renameField")));
}

// A first start shows no terminal: the page an empty tab shows names the command.
void TestKeyRouting::theFirstPageSaysHowToShowTheTerminal()
{
    auto window = m_fixture->makeWindow(App::BrowserTabsModel::Restore::Nothing);
    window->show();
    auto *hint = window->findChild<QLabel *>(QStringLiteral("launcherTerminalHint"));
    QVERIFY(hint);
    VEL_TRY_VERIFY(hint->isVisible());
    QCOMPARE(hint->text(),
             QStringLiteral("Show the terminal with View ▸ Show/Hide Terminal (Ctrl+J)."));
}

// The keys typed next go to the file list the user sees, not to whatever widget of the
// window comes next in the focus chain (a path-bar button that Return would press).
void TestKeyRouting::closingTheTerminalLeavesTheFocusInTheFileList()
{
    QVERIFY(terminalView()->hasFocus());
    trigger("terminal.toggle");
    VEL_TRY_VERIFY(!terminalView() || !terminalView()->isVisible());
    QCOMPARE(QApplication::focusWidget(), table());
}

VEL_TEST_MAIN(TestKeyRouting)
#include "test_key_routing.moc"
