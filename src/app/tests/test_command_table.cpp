/*
 * Tests the table of menu commands that allCommands builds from menuBarLayout, and the helpers
 * that title, check, apply and post those commands against a settings store. Each test starts from
 * a fresh temporary settings store made in init, and m_commands is built with a place filter that
 * accepts every path. Setting commands are read and written through m_defaults, with an AppTheme
 * made on the same store. The Go menu's places come from a user-folder set handed over by
 * setUserFolders, so a test that changes that set puts the read one back. A test that switches
 * language switches it back to English before it ends.
 */
#include "app/app_settings.h"
#include "app/command_table.h"
#include "core/app_theme.h"
#include "core/locale_settings.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>

#include <QSet>
#include <QUrl>

#include <memory>

using namespace App;

namespace {

// Place filter that answers yes for every path, so the Go menu lists all of its places whatever
// exists on this machine's disk.
const auto acceptEveryPlace = [](const QString &) { return true; };

// Linear search that returns a copy of the first command with this id, or nullopt when no command
// has it.
std::optional<Command> find(const QList<Command> &commands, const QString &id)
{
    for (const Command &command : commands) {
        if (command.id == id)
            return command;
    }
    return std::nullopt;
}

} // namespace

class TestCommandTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void noTwoCommandsShareAShortcut();
    void everyCommandHasBothTexts();
    void shortcutsFollowTheLinuxMapping_data();
    void shortcutsFollowTheLinuxMapping();
    void titlesFollowSettingsAndLanguage();
    void togglesAndPickersWriteTheirSettings();
    void aToggleOnAFreshHomeReadsWhatTheViewsRead_data();
    void aToggleOnAFreshHomeReadsWhatTheViewsRead();
    void postedCommandsCarryNoObject();
    void goMenuOffersOnlyExistingPlaces();
    void goMenuTakesTheUserFoldersReadBefore();
    void userFoldersComeFromTheUsersList();

private:
    // Owns the temporary store for one test function; m_defaults points into it, so that pointer
    // is usable only between init and cleanup.
    std::unique_ptr<TestSupport::TempSettings> m_settings;
    Core::UserDefaults *m_defaults = nullptr;
    QList<Command> m_commands;
};

// QtTest calls this before every test function and before every data row, so settings written by
// one case never reach the next.
void TestCommandTable::init()
{
    m_settings = std::make_unique<TestSupport::TempSettings>();
    m_defaults = &m_settings->defaults;
    // The titles are built in whatever language is current at this moment; the theme names keep
    // the language they were built in (see titlesFollowSettingsAndLanguage).
    m_commands = allCommands(menuBarLayout(acceptEveryPlace));
}

void TestCommandTable::cleanup()
{
    // Releases the temporary store; m_defaults dangles until the next init replaces it.
    m_settings.reset();
}

// One pass both checks that ids are unique and maps each shortcut to the first id that claimed it,
// so a clash names the shortcut and both commands in the failure message.
void TestCommandTable::noTwoCommandsShareAShortcut()
{
    QHash<QKeySequence, QString> owner;
    QSet<QString> ids;
    for (const Command &command : m_commands) {
        QVERIFY2(!ids.contains(command.id), qPrintable(command.id));
        ids.insert(command.id);
        for (const QKeySequence &shortcut : command.shortcuts) {
            QVERIFY(!shortcut.isEmpty());
            QVERIFY2(!owner.contains(shortcut),
                     qPrintable(shortcut.toString() + QStringLiteral(": ") + owner.value(shortcut) +
                                QStringLiteral(" and ") + command.id));
            owner.insert(shortcut, command.id);
        }
    }
}

// Commands with a fixed title are skipped. Every other command needs both a Japanese and an
// English title, a toggle also needs both texts for its off state, and posting and go-to-place
// commands must name a notification that Core::Names knows.
void TestCommandTable::everyCommandHasBothTexts()
{
    for (const Command &command : m_commands) {
        if (!command.fixedTitle.isEmpty())
            continue;
        QVERIFY2(command.title.ja && command.title.en, qPrintable(command.id));
        if (command.kind == CommandKind::ToggleSetting)
            QVERIFY2(command.offTitle.ja && command.offTitle.en, qPrintable(command.id));
        if (command.kind == CommandKind::Post || command.kind == CommandKind::GoToPlace)
            QVERIFY2(Core::Names::allNames().contains(command.notification),
                     qPrintable(command.id));
    }
    // The whole family of posted menu commands is there.
    QCOMPARE(find(m_commands, QStringLiteral("edit.copy"))->notification,
             Core::Names::tessalineCopy);
    QCOMPARE(find(m_commands, QStringLiteral("tab.close"))->notification,
             Core::Names::tessalineCloseTab);
}

// Shortcuts are written in portable text and joined with ", " in the order the command holds them,
// so both the keys and their order are checked; copy, for example, must be exactly Ctrl+C then
// Ctrl+Shift+C.
void TestCommandTable::shortcutsFollowTheLinuxMapping_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shortcuts");
    QTest::newRow("copy keeps a terminal form")
        << QStringLiteral("edit.copy") << QStringLiteral("Ctrl+C, Ctrl+Shift+C");
    QTest::newRow("paste keeps a terminal form")
        << QStringLiteral("edit.paste") << QStringLiteral("Ctrl+V, Ctrl+Shift+V");
    QTest::newRow("trash") << QStringLiteral("file.trash") << QStringLiteral("Del");
    QTest::newRow("delete immediately")
        << QStringLiteral("file.deleteImmediately") << QStringLiteral("Shift+Del");
    QTest::newRow("option becomes alt")
        << QStringLiteral("file.copyPath") << QStringLiteral("Ctrl+Alt+C");
    QTest::newRow("restart") << QStringLiteral("app.restart") << QStringLiteral("Ctrl+Shift+R");
    QTest::newRow("recent files") << QStringLiteral("view.toggleRecentFiles")
                                  << QStringLiteral("Ctrl+R");
    QTest::newRow("list view") << QStringLiteral("view.mode.list") << QStringLiteral("Ctrl+2");
    QTest::newRow("rename") << QStringLiteral("file.rename") << QStringLiteral("F2");
    QTest::newRow("the terminal closes with the key its close button names")
        << QStringLiteral("terminal.toggle") << QStringLiteral("Ctrl+J, Ctrl+Shift+J, Ctrl+`");
    QTest::newRow("tabs also go round with Ctrl+Tab")
        << QStringLiteral("tab.next") << QStringLiteral("Ctrl+Shift+], Ctrl+PgDown, Ctrl+Tab");
    QTest::newRow("panes also with a key the desktop leaves free")
        << QStringLiteral("pane.right") << QStringLiteral("Ctrl+Alt+Right, Ctrl+Shift+Right");
    QTest::newRow("and back with Ctrl+Shift+Tab")
        << QStringLiteral("tab.previous")
        << QStringLiteral("Ctrl+Shift+[, Ctrl+PgUp, Ctrl+Shift+Tab");
}

// Renders each QKeySequence as PortableText so the comparison does not depend on the platform's
// native key names.
void TestCommandTable::shortcutsFollowTheLinuxMapping()
{
    QFETCH(QString, id);
    QFETCH(QString, shortcuts);
    const auto command = find(m_commands, id);
    QVERIFY(command);
    QStringList texts;
    for (const QKeySequence &shortcut : command->shortcuts)
        texts.append(shortcut.toString(QKeySequence::PortableText));
    QCOMPARE(texts.join(QStringLiteral(", ")), shortcuts);
}

// The path bar is on when nothing is stored, so its title offers "Hide"; once false is written the
// title offers "Show".
void TestCommandTable::titlesFollowSettingsAndLanguage()
{
    const auto pathBar = *find(m_commands, QStringLiteral("view.pathBar"));
    QCOMPARE(commandTitle(pathBar, *m_defaults), QStringLiteral("Hide Path Bar"));
    Settings::showPathBar.write(*m_defaults, false);
    QCOMPARE(commandTitle(pathBar, *m_defaults), QStringLiteral("Show Path Bar"));

    // The restart title appends the running application's name rather than a fixed word.
    QCOMPARE(commandTitle(*find(m_commands, QStringLiteral("app.restart")), *m_defaults),
             QStringLiteral("Restart ") + QCoreApplication::applicationName());
    QCOMPARE(commandTitle(*find(m_commands, QStringLiteral("view.mode.gallery")), *m_defaults),
             QStringLiteral("as Gallery"));
    QCOMPARE(commandTitle(*find(m_commands, QStringLiteral("view.recentLimit.15")), *m_defaults),
             QStringLiteral("15 items"));
    QCOMPARE(commandTitle(*find(m_commands, QStringLiteral("view.theme.nord")), *m_defaults),
             QStringLiteral("Nord"));

    Core::LocaleSettings locale(*m_defaults, [] { return QStringList{}; });
    // Switching to Japanese changes the titles of commands already built, because each command
    // carries both texts.
    locale.apply(Core::AppLanguage::Ja);
    QCOMPARE(commandTitle(*find(m_commands, QStringLiteral("view.mode.column")), *m_defaults),
             QStringLiteral("カラムとして表示"));
    QCOMPARE(commandTitle(pathBar, *m_defaults), QStringLiteral("パスバーを表示"));
    // The menus are built again for the new language, the theme names with them.
    const QList<Command> rebuilt = allCommands(menuBarLayout(acceptEveryPlace));
    // Theme names are taken when the menus are built, so only the rebuilt list shows them in
    // Japanese.
    QCOMPARE(commandTitle(*find(rebuilt, QStringLiteral("view.theme.paper")), *m_defaults),
             QStringLiteral("ペーパー（明るい）"));
    // Switches back to English, since the other tests expect English titles.
    locale.apply(Core::AppLanguage::En);
}

// With nothing stored yet, the title says what the first choice does and the first
// choice changes what the views show (they read the setting's declared default).
void TestCommandTable::aToggleOnAFreshHomeReadsWhatTheViewsRead_data()
{
    // Columns: the command id, its title while nothing is stored, the settings key it writes, and
    // the value stored after the first apply.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("shownAfterFirst");
    QTest::newRow("hidden files, off by default")
        << QStringLiteral("view.hiddenFiles") << QStringLiteral("Show Hidden Files")
        << Settings::showHiddenFiles.name() << true;
    QTest::newRow("path bar, on by default")
        << QStringLiteral("view.pathBar") << QStringLiteral("Hide Path Bar")
        << Settings::showPathBar.name() << false;
}

// With no stored value the title follows the setting's declared default, and the first apply
// stores the opposite: hidden files go from false to true, the path bar from true to false.
void TestCommandTable::aToggleOnAFreshHomeReadsWhatTheViewsRead()
{
    QFETCH(QString, id);
    QFETCH(QString, firstTitle);
    QFETCH(QString, key);
    QFETCH(bool, shownAfterFirst);
    Core::AppTheme theme(*m_defaults);
    const auto command = *find(m_commands, id);
    QVERIFY(!m_defaults->hasStoredValue(key));
    QCOMPARE(commandTitle(command, *m_defaults), firstTitle);
    // applySettingCommand answers true for a command that writes a setting.
    QVERIFY(applySettingCommand(command, *m_defaults, theme));
    QVERIFY(m_defaults->hasStoredValue(key));
    QCOMPARE(m_defaults->boolValue(key), shownAfterFirst);
}

void TestCommandTable::togglesAndPickersWriteTheirSettings()
{
    Core::AppTheme theme(*m_defaults);
    const auto status = *find(m_commands, QStringLiteral("view.statusBar"));
    // Each apply flips the status bar; it starts on, so the first apply reads false and the second
    // reads true again.
    QVERIFY(applySettingCommand(status, *m_defaults, theme));
    QCOMPARE(Settings::showStatusBar.read(*m_defaults), false);
    QVERIFY(applySettingCommand(status, *m_defaults, theme));
    QCOMPARE(Settings::showStatusBar.read(*m_defaults), true);

    const auto list = *find(m_commands, QStringLiteral("view.mode.list"));
    const auto icon = *find(m_commands, QStringLiteral("view.mode.icon"));
    // List is the view mode checked while nothing is stored.
    QCOMPARE(commandChecked(list, *m_defaults, theme), true);
    QVERIFY(applySettingCommand(list, *m_defaults, theme));
    // Picking the mode already in effect stores nothing at all under viewMode.
    QVERIFY(!m_defaults->hasStoredValue(QStringLiteral("viewMode")));
    QVERIFY(applySettingCommand(icon, *m_defaults, theme));
    QCOMPARE(m_defaults->text(QStringLiteral("viewMode")), QStringLiteral("icon"));
    QCOMPARE(commandChecked(list, *m_defaults, theme), false);

    const auto twenty = *find(m_commands, QStringLiteral("view.recentLimit.20"));
    QCOMPARE(commandChecked(twenty, *m_defaults, theme), false);
    // A recent-files limit is stored as an integer, here 20, and only then does its item read as
    // checked.
    QVERIFY(applySettingCommand(twenty, *m_defaults, theme));
    QCOMPARE(m_defaults->integer(QStringLiteral("recentFilesLimit")), 20);
    QCOMPARE(commandChecked(twenty, *m_defaults, theme), true);

    const auto system = *find(m_commands, QStringLiteral("view.theme.system"));
    const auto paper = *find(m_commands, QStringLiteral("view.theme.paper"));
    QVERIFY(applySettingCommand(paper, *m_defaults, theme));
    QCOMPARE(commandChecked(paper, *m_defaults, theme), true);
    QVERIFY(applySettingCommand(system, *m_defaults, theme));
    QCOMPARE(m_defaults->text(QStringLiteral("themePreset")), QStringLiteral("system"));

    // A toggle has no checked state of its own here, so commandChecked gives nullopt, and a
    // command that is not a setting, such as copy, is refused by applySettingCommand.
    QCOMPARE(commandChecked(status, *m_defaults, theme), std::nullopt);
    QVERIFY(
        !applySettingCommand(*find(m_commands, QStringLiteral("edit.copy")), *m_defaults, theme));
}

// Posting tab.new with no object and no value delivers exactly one notification, whose object is
// an invalid QVariant and whose userInfo is empty.
void TestCommandTable::postedCommandsCarryNoObject()
{
    QObject receiver;
    Core::NotificationCenter center;
    QList<Core::Notification> received;
    // The receiver is the context object for the observer, and the lambda collects everything it
    // is handed into received.
    center.observe(Core::Names::tessalineNewTab, &receiver,
                   [&](const Core::Notification &n) { received.append(n); });
    postCommand(center, *find(m_commands, QStringLiteral("tab.new")), nullptr, std::nullopt);
    QCOMPARE(received.size(), 1);
    QVERIFY(!received.first().object.isValid());
    QVERIFY(received.first().userInfo.isEmpty());
}

void TestCommandTable::goMenuOffersOnlyExistingPlaces()
{
    // Only "/" passes this filter, so go.computer is offered with "/" as its value, go.home is
    // dropped, and go.back, which is not a place, stays.
    const auto commands =
        allCommands(menuBarLayout([](const QString &path) { return path == QLatin1String("/"); }));
    const auto computer = find(commands, QStringLiteral("go.computer"));
    QVERIFY(computer);
    QCOMPARE(computer->value.toString(), QStringLiteral("/"));
    QVERIFY(!find(commands, QStringLiteral("go.home")));
    QVERIFY(find(commands, QStringLiteral("go.back")));
}

// The user's folders are read on a worker and handed over: the menus then offer what
// was found, reading nothing themselves, and none of the places while the list set is
// empty (its disk has not answered).
void TestCommandTable::goMenuTakesTheUserFoldersReadBefore()
{
    const QString home = QDir::homePath();
    // Reads the real folders: paths maps each go.* id to its folder, and folders is the set of
    // folders found.
    const UserFolders read = readUserFolders();
    QCOMPARE(read.paths.value(QStringLiteral("go.home")), home);
    QVERIFY(read.folders.contains(home) && read.folders.contains(QStringLiteral("/")));

    const auto offered = [](const QStringList &ids) {
        // menuBarLayout is called with no filter, so it takes the folder set last handed over by
        // setUserFolders.
        const QList<Command> commands = allCommands(menuBarLayout());
        QStringList found;
        for (const QString &id : ids)
            if (const auto command = find(commands, id))
                found.append(command->value.toString());
        return found;
    };
    const QStringList ids{QStringLiteral("go.home"), QStringLiteral("go.documents"),
                          QStringLiteral("go.computer")};
    // With an empty set no place is offered, not even home.
    setUserFolders({});
    QVERIFY(offered(ids).isEmpty());
    const QString elsewhere = QStringLiteral("/no/such/folder/Documents");
    // elsewhere does not exist on disk, yet it is offered because it is in the handed-over set;
    // this shows the menus read nothing themselves. go.computer is not offered, because "/" is
    // missing from the set.
    setUserFolders({{{QStringLiteral("go.home"), home},
                     {QStringLiteral("go.documents"), elsewhere},
                     {QStringLiteral("go.computer"), QStringLiteral("/")}},
                    {home, elsewhere}});
    QCOMPARE(offered(ids), (QStringList{home, elsewhere}));
    // Puts back the folders read at the start, because the handed-over set outlives this test.
    setUserFolders(read);
}

// The user's list of folders (user-dirs.dirs) names the places, in the user's language;
// one set to the home folder is turned off and not offered.
void TestCommandTable::userFoldersComeFromTheUsersList()
{
    const QString home = QDir::homePath();
    const QString list =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
    QFile file(list);
    // The list must not exist beforehand, so the test never overwrites a real one.
    QVERIFY(!file.exists());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Documents points to a $HOME-relative folder whose name is written as UTF-8 bytes, and
    // Desktop points to the home folder itself.
    file.write("XDG_DOCUMENTS_DIR=\"$HOME/\xe6\x9b\xb8\xe9\xa1\x9e\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/\"\n");
    file.close();
    const UserFolders read = readUserFolders();
    // The file is removed before the comparisons, so it is gone even when one of them fails.
    QVERIFY(file.remove());
    QCOMPARE(read.paths.value(QStringLiteral("go.documents")), home + QStringLiteral("/書類"));
    // Desktop was set to the home folder, so it is turned off and has no path.
    QCOMPARE(read.paths.value(QStringLiteral("go.desktop")), QString());
    QCOMPARE(read.paths.value(QStringLiteral("go.home")), home);
}

VEL_TEST_MAIN_CORE(TestCommandTable)
#include "test_command_table.moc"
