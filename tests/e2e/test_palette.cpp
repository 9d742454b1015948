// The command palette in the assembled window: a folder of the home folder found by
// kana and opened in a new tab, the typed text handed to the terminal (and refused
// when it holds a control character), and selected files moved into a folder found by
// name.
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/selection_store.h"
#include "palette/palette_model.h"
#include "palette/ui/command_palette_view.h"
#include "palette/ui/palette_overlay.h"
#include "platform/fake_pseudo_terminal.h"
#include "platform/fake_sound.h"
#include "terminal/shell_session.h"
#include "terminal/ui/bell_terminal_view.h"
#include "terminal/ui/terminal_pane.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Palette::Ui::PaletteOverlay;
using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

class TestPalette : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void folderFoundByKanaOpensInANewTab();
    void typedTextGoesToThePromptOnlyWithoutControls();
    void selectedFilesMoveIntoAFolderFoundByName();

private:
    PaletteOverlay *openPalette();
    // What an input method hands the field when it commits text.
    static void commit(QLineEdit *field, const QString &text);
    static QStringList resultIds(const PaletteOverlay &overlay);

    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<MainWindow> m_window;
    // The folders the palette finds live in the (private) home folder.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestPalette::init()
{
    m_home = std::make_unique<QTemporaryDir>(QDir::homePath() + u"/palette-XXXXXX"_s);
    m_fixture = std::make_unique<WindowFixture>();
    m_window = m_fixture->windowOn(m_fixture->tree.folder(u"start"_s));
    QVERIFY(WindowFixture::activate(m_window.get()));
}

void TestPalette::cleanup()
{
    m_window.reset();
    m_fixture.reset();
    m_home.reset();
}

PaletteOverlay *TestPalette::openPalette()
{
    m_fixture->post(Core::Names::tessalineCommandPalette);
    auto *overlay = m_window->findChild<PaletteOverlay *>();
    if (overlay && !TestSupport::waitFor([overlay] { return overlay->view().field()->hasFocus(); }))
        return nullptr;
    return overlay;
}

void TestPalette::commit(QLineEdit *field, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

QStringList TestPalette::resultIds(const PaletteOverlay &overlay)
{
    QStringList ids;
    for (const Palette::PaletteCommand &command : overlay.model().results())
        ids.append(command.id);
    return ids;
}

void TestPalette::folderFoundByKanaOpensInANewTab()
{
    const QString found = m_home->path() + u"/Work/プロジェクト"_s;
    QVERIFY(QDir().mkpath(found));
    QVERIFY(QDir().mkpath(m_home->path() + u"/.cache/プロジェクト"_s));
    PaletteOverlay *overlay = openPalette();
    QVERIFY(overlay);
    QLineEdit *field = overlay->view().field();
    // Hiragana find the katakana name, half-width input too.
    for (const QString &typed : {u"ぷろじぇくと"_s, u"ﾌﾟﾛｼﾞｪｸﾄ"_s}) {
        field->clear();
        commit(field, typed);
        VEL_TRY_COMPARE(resultIds(*overlay).value(0), u"dir."_s + found);
        // Hidden folders are not indexed; the typed text's own entry comes last.
        QCOMPARE(resultIds(*overlay), (QStringList{u"dir."_s + found, u"act.askAI"_s}));
    }
    App::BrowserTabsModel &tabs = WindowFixture::tabsOf(m_window.get());
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(tabs.tabs().size(), 2);
    QCOMPARE(tabs.activeTab()->temporaryRoot->path, found);
    VEL_TRY_VERIFY(!m_window->findChild<PaletteOverlay *>());
}

void TestPalette::typedTextGoesToThePromptOnlyWithoutControls()
{
    m_fixture->post(Core::Names::tessalineToggleTerminal);
    auto *pane = m_window->findChild<Terminal::Ui::TerminalPane *>();
    VEL_TRY_VERIFY(pane && pane->currentView());
    auto *shell =
        static_cast<Platform::FakePseudoTerminal *>(&pane->currentView()->session().terminal());
    shell->clearWritten();

    PaletteOverlay *overlay = openPalette();
    QVERIFY(overlay);
    commit(overlay->view().field(), u"fix the build"_s);
    QTest::keyClick(overlay->view().field(), Qt::Key_Up);
    QCOMPARE(overlay->model().selectedCommand()->id, u"act.askAI"_s);
    QTest::keyClick(overlay->view().field(), Qt::Key_Return);
    QCOMPARE(shell->written(), QByteArray("fix the build"));

    // A program that asked for bracketed paste gets the text marked as pasted.
    shell->clearWritten();
    shell->pushOutput("\x1b[?2004h");
    m_fixture->post(Core::Names::tessalineSendTextToTerminal, u"ls -l"_s);
    QCOMPARE(shell->written(), QByteArray("\x1b[200~ls -l\x1b[201~"));

    // A line end would run what comes before it: refused whole, with a beep.
    shell->clearWritten();
    auto *sound = static_cast<Platform::FakeSound *>(&m_fixture->services.sound);
    const int beeps = sound->count();
    m_fixture->post(Core::Names::tessalineSendTextToTerminal, u"ls\nrm -rf ~"_s);
    m_fixture->post(Core::Names::tessalineSendTextToTerminal, u"a\x1b[201~b"_s);
    QVERIFY(shell->written().isEmpty());
    QCOMPARE(sound->count(), beeps + 2);
}

void TestPalette::selectedFilesMoveIntoAFolderFoundByName()
{
    const QString a = m_fixture->tree.file(u"inbox/a.txt"_s, "a");
    const QString b = m_fixture->tree.file(u"inbox/b.txt"_s, "b");
    const QString receipts = m_home->path() + u"/Archive/Receipts 2026"_s;
    QVERIFY(QDir().mkpath(receipts));
    m_fixture->services.selection.setPaths({a, b});

    PaletteOverlay *overlay = openPalette();
    QVERIFY(overlay);
    QLineEdit *field = overlay->view().field();
    QCOMPARE(overlay->model().results().first().title, u"Move 2 selected items…"_s);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(overlay->model().isMoving());
    commit(field, u"receipts"_s);
    VEL_TRY_COMPARE(resultIds(*overlay), QStringList{u"moveTo."_s + receipts});
    QTest::keyClick(field, Qt::Key_Return);
    VEL_TRY_VERIFY(QFile::exists(receipts + u"/a.txt"_s) && QFile::exists(receipts + u"/b.txt"_s));
    QVERIFY(!QFile::exists(a) && !QFile::exists(b));
}

VEL_TEST_MAIN(TestPalette)
#include "test_palette.moc"
