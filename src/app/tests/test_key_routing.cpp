/*
 * Checks how a key press or a menu command is routed once the window knows what holds the focus.
 * The helper outcome replays a key through shortcutScope, routeKey and commandActs, then looks up
 * its sequence among every command of the menu bar; the data table lists the expected result for
 * each focus and key. Further tests tie each notification to a command scope and check that
 * commandReceiver and commandActs agree. They also check that a focus written with focusInfo is
 * read back by commandFocus, while malformed values give no focus.
 */
#include "app/key_routing.h"

#include "core/notification_names.h"
#include "testsupport/test_main.h"

#include <QKeySequence>

using namespace App;

// Both enums become metatypes so the oneReceiverTakesEachCommand table can hold them in columns
// and QCOMPARE can print them.
Q_DECLARE_METATYPE(App::CommandScope)
Q_DECLARE_METATYPE(App::CommandReceiver)

namespace {

// What a key press ends up doing: "widget" when the focused widget gets it, the id of
// the command that acts, or "nothing" when the command it reaches declines.
QString outcome(KeyFocus focus, const QKeySequence &key)
{
    // Only the first chord of the sequence is routed, which is enough because every key in the
    // table is a single chord such as "Ctrl+Shift+C".
    const QKeyCombination combination = key[0];
    const auto scope = shortcutScope(combination);
    // A key that is no shortcut at all stops here, before any routing, as in the tabled Shift+Ins
    // row for the terminal.
    if (!scope)
        return QStringLiteral("no shortcut");
    // Routing is asked before the scope. A key the focused widget keeps, such as Del in the
    // terminal, reports "widget" even though its command would also decline there.
    if (routeKey(focus, combination, *scope) == KeyRoute::FocusedWidget)
        return QStringLiteral("widget");
    // The key reached a command that declines for this focus, for example Ctrl+Shift+N while the
    // terminal has the focus.
    if (!commandActs(*scope, focus))
        return QStringLiteral("nothing");
    // The place predicate accepts every place, so the menu layout holds every command and none is
    // left out of the search because of where it appears.
    const auto everyPlace = [](const QString &) { return true; };
    // The first command whose shortcut list contains the whole sequence wins. If two commands
    // shared a shortcut, the one earlier in the menu order would be reported.
    for (const Command &command : allCommands(menuBarLayout(everyPlace))) {
        if (command.shortcuts.contains(key))
            return command.id;
    }
    // Reached only when a key has a scope but no menu command lists it; a row that expects a
    // command id then fails and shows this text.
    return QStringLiteral("unknown");
}

} // namespace

class TestKeyRouting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachKeyReachesTheFocusedPane_data();
    void eachKeyReachesTheFocusedPane();
    void menuCommandsActOnlyWhereTheyBelong();
    void oneReceiverTakesEachCommand_data();
    void oneReceiverTakesEachCommand();
    void theFocusTravelsWithTheCommand();
};

void TestKeyRouting::eachKeyReachesTheFocusedPane_data()
{
    QTest::addColumn<KeyFocus>("focus");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, KeyFocus focus, const char *key, const char *expected) {
        QTest::newRow(name) << focus << QString::fromLatin1(key) << QString::fromLatin1(expected);
    };
    // The sidebar is tabled with the Elsewhere focus, the same value the key monitor's tests use
    // for the sidebar's outline.
    const KeyFocus list = KeyFocus::FileList;
    const KeyFocus terminal = KeyFocus::Terminal;
    const KeyFocus field = KeyFocus::TextField;
    const KeyFocus sidebar = KeyFocus::Elsewhere;

    row("list: delete trashes", list, "Del", "file.trash");
    row("list: shift delete deletes for good", list, "Shift+Del", "file.deleteImmediately");
    row("list: F2 renames", list, "F2", "file.rename");
    row("list: ctrl C copies the files", list, "Ctrl+C", "edit.copy");
    row("list: backspace goes up", list, "Backspace", "go.up");
    row("list: F5 reloads", list, "F5", "view.reload");
    row("list: ctrl H shows hidden files", list, "Ctrl+H", "view.hiddenFiles");

    // In the terminal the editing and control keys stay with the widget, including Ctrl+C and the
    // Ctrl+Shift+C and Ctrl+Shift+V pair. Keys that manage tabs, panes and the terminal pane
    // itself still reach their commands.
    row("terminal: delete deletes a character", terminal, "Del", "widget");
    row("terminal: shift delete", terminal, "Shift+Del", "widget");
    row("terminal: F2", terminal, "F2", "widget");
    row("terminal: F5", terminal, "F5", "widget");
    row("terminal: backspace", terminal, "Backspace", "widget");
    row("terminal: ctrl C interrupts", terminal, "Ctrl+C", "widget");
    row("terminal: ctrl V", terminal, "Ctrl+V", "widget");
    row("terminal: ctrl H erases", terminal, "Ctrl+H", "widget");
    row("terminal: ctrl T transposes", terminal, "Ctrl+T", "widget");
    row("terminal: ctrl return", terminal, "Ctrl+Return", "widget");
    row("terminal: ctrl shift C copies its selection", terminal, "Ctrl+Shift+C", "widget");
    row("terminal: ctrl shift V pastes into it", terminal, "Ctrl+Shift+V", "widget");
    row("terminal: shift insert is no shortcut, so it pastes there", terminal, "Shift+Ins",
        "no shortcut");
    row("terminal: alt left moves a word", terminal, "Alt+Left", "widget");
    row("terminal: ctrl shift T opens a tab", terminal, "Ctrl+Shift+T", "tab.new");
    row("terminal: ctrl shift J hides the pane", terminal, "Ctrl+Shift+J", "terminal.toggle");
    row("terminal: ctrl grave closes the pane", terminal, "Ctrl+`", "terminal.toggle");
    row("terminal: ctrl alt left goes to the files", terminal, "Ctrl+Alt+Left", "pane.left");
    row("terminal: ctrl shift left goes to the files", terminal, "Ctrl+Shift+Left", "pane.left");
    row("terminal: ctrl alt grave switches panes", terminal, "Ctrl+Alt+`", "terminal.toggleFocus");
    row("terminal: ctrl page down switches tabs", terminal, "Ctrl+PgDown", "tab.next");
    // These three keys do reach their commands, which then decline because the terminal holds the
    // focus, so the outcome is "nothing" rather than "widget".
    row("terminal: ctrl shift N makes no folder", terminal, "Ctrl+Shift+N", "nothing");
    row("terminal: ctrl shift I shows no info", terminal, "Ctrl+Shift+I", "nothing");
    row("terminal: ctrl alt C copies no path", terminal, "Ctrl+Alt+C", "nothing");

    row("field: delete", field, "Del", "widget");
    row("field: backspace", field, "Backspace", "widget");
    row("field: ctrl C", field, "Ctrl+C", "widget");
    row("field: ctrl V", field, "Ctrl+V", "widget");
    row("field: ctrl A", field, "Ctrl+A", "widget");
    // Unlike the terminal, which keeps Ctrl+Shift+C for itself, a field lets it through to the
    // edit.copy command.
    row("field: ctrl shift C copies from the field", field, "Ctrl+Shift+C", "edit.copy");
    // F2 is not kept by the field; it reaches the rename command, which declines while a field has
    // the focus.
    row("field: F2 renames nothing", field, "F2", "nothing");
    row("field: shift delete cuts", field, "Shift+Del", "widget");
    row("field: ctrl T opens a tab", field, "Ctrl+T", "tab.new");
    row("field: ctrl shift S saves the search", field, "Ctrl+Shift+S", "search.save");

    // The sidebar keeps Del and F2 for its own rows, but Backspace still goes up a folder, as it
    // does in the list.
    row("sidebar: delete stays with the row", sidebar, "Del", "widget");
    row("sidebar: F2 stays with the row", sidebar, "F2", "widget");
    row("sidebar: backspace goes up", sidebar, "Backspace", "go.up");
    row("sidebar: ctrl T opens a tab", sidebar, "Ctrl+T", "tab.new");
}

void TestKeyRouting::eachKeyReachesTheFocusedPane()
{
    QFETCH(KeyFocus, focus);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // PortableText parses the English key names used in the table regardless of the user's locale.
    // An unparsable string gives an empty sequence, which the next check rejects, so a typo cannot
    // pass as "no shortcut".
    const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
    QVERIFY(!sequence.isEmpty());
    QCOMPARE(outcome(focus, sequence), expected);
}

// Chosen from a menu, a file command never acts on the files while the user types in
// the terminal or a field; the clipboard commands act on whatever has the focus.
void TestKeyRouting::menuCommandsActOnlyWhereTheyBelong()
{
    namespace Names = Core::Names;
    // Each notification maps to one scope: trash, rename and open to Browser, copy to whatever has
    // the focus, and going up and file-change notices to the whole window.
    QCOMPARE(notificationScope(Names::tessalineTrash), CommandScope::Browser);
    QCOMPARE(notificationScope(Names::tessalineRename), CommandScope::Browser);
    QCOMPARE(notificationScope(Names::tessalineOpen), CommandScope::Browser);
    QCOMPARE(notificationScope(Names::tessalineCopy), CommandScope::FocusedPane);
    QCOMPARE(notificationScope(Names::tessalineGoUp), CommandScope::Window);
    QCOMPARE(notificationScope(Names::tessalineFilesChanged), CommandScope::Window);
    // Browser scope declines only in the typing places, the terminal and text fields. It acts for
    // the list and for Elsewhere, so a file command chosen while the sidebar has the focus still
    // reaches the files.
    for (KeyFocus focus : {KeyFocus::Terminal, KeyFocus::TextField})
        QVERIFY(!commandActs(CommandScope::Browser, focus));
    for (KeyFocus focus : {KeyFocus::FileList, KeyFocus::Elsewhere})
        QVERIFY(commandActs(CommandScope::Browser, focus));
    QVERIFY(commandActs(CommandScope::FocusedPane, KeyFocus::Terminal));
}

// Who carries a command out, by where the focus was: the browser and the focused widget
// never both take Copy, and nobody takes it from the sidebar.
void TestKeyRouting::oneReceiverTakesEachCommand_data()
{
    QTest::addColumn<CommandScope>("scope");
    QTest::addColumn<KeyFocus>("focus");
    QTest::addColumn<CommandReceiver>("receiver");
    const auto row = [](const char *name, CommandScope scope, KeyFocus focus,
                        CommandReceiver receiver) {
        QTest::newRow(name) << scope << focus << receiver;
    };
    using S = CommandScope;
    using F = KeyFocus;
    using R = CommandReceiver;
    row("trash from the list", S::Browser, F::FileList, R::Browser);
    row("trash from the sidebar's menu", S::Browser, F::Elsewhere, R::Browser);
    row("trash while typing in the terminal", S::Browser, F::Terminal, R::Nobody);
    row("trash while typing in a field", S::Browser, F::TextField, R::Nobody);
    row("copy in the list", S::FocusedPane, F::FileList, R::Browser);
    row("copy in the terminal", S::FocusedPane, F::Terminal, R::FocusedWidget);
    row("copy in a field", S::FocusedPane, F::TextField, R::FocusedWidget);
    row("copy in the sidebar", S::FocusedPane, F::Elsewhere, R::Nobody);
    // Window scope reaches the window even from the terminal, where a Browser-scope command would
    // reach nobody.
    row("back from the terminal", S::Window, F::Terminal, R::Window);
}

void TestKeyRouting::oneReceiverTakesEachCommand()
{
    QFETCH(CommandScope, scope);
    QFETCH(KeyFocus, focus);
    QFETCH(CommandReceiver, receiver);
    QCOMPARE(commandReceiver(scope, focus), receiver);
    // commandActs must be true exactly when someone receives the command, so the two functions
    // cannot disagree on any tabled pair.
    QCOMPARE(commandActs(scope, focus), receiver != CommandReceiver::Nobody);
}

// What a window posts with a command is read back as it was; anything else under the
// key is no focus at all, so a stray value never lets a command act.
void TestKeyRouting::theFocusTravelsWithTheCommand()
{
    for (KeyFocus focus :
         {KeyFocus::FileList, KeyFocus::Terminal, KeyFocus::TextField, KeyFocus::Elsewhere}) {
        // Each focus is written with focusInfo into the Copy notification's third field, and
        // commandFocus must return it unchanged.
        const Core::Notification n{Core::Names::tessalineCopy, {}, focusInfo(focus)};
        QCOMPARE(commandFocus(n), std::optional(focus));
    }
    // The key is taken from a real focusInfo entry, so the malformed cases differ only in their
    // value. No info at all, the integer 99 and the string "0" each read back as no focus.
    const QString key = focusInfo(KeyFocus::FileList).firstKey();
    QCOMPARE(commandFocus(Core::Notification{Core::Names::tessalineCopy, {}, {}}), std::nullopt);
    QCOMPARE(commandFocus(Core::Notification{Core::Names::tessalineCopy, {}, {{key, 99}}}),
             std::nullopt);
    QCOMPARE(commandFocus(Core::Notification{Core::Names::tessalineCopy, {}, {{key, u"0"_qs}}}),
             std::nullopt);
}

VEL_TEST_MAIN_CORE(TestKeyRouting)
#include "test_key_routing.moc"
