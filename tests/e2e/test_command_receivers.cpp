// The menus, the shortcuts and the palette share one command table; a command that
// nothing in the assembled window carries out would be an entry that silently does
// nothing. Every command of the table, and every command the palette posts, must have
// a receiver.
#include "app/command_table.h"
#include "core/app_theme.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "palette/palette_command_list.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QAction>
#include <QTest>

using TestSupport::WindowFixture;

namespace {

// Every path counts as a file that is there: the commands are what is looked at.
Palette::PaletteFileFacts diskFacts()
{
    return {[](const QString &) { return true; }, [](const QString &) { return false; },
            [](const QString &path) { return path; }};
}

} // namespace

class TestCommandReceivers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyCommandOfTheTableHasAReceiver();
    void everyCommandThePalettePostsHasAReceiver();
};

void TestCommandReceivers::everyCommandOfTheTableHasAReceiver()
{
    WindowFixture fixture;
    // A tab showing a folder: the browser's commands are observed by its browser.
    auto window = fixture.windowOn(fixture.tree.folder(QStringLiteral("work")));
    QVERIFY(WindowFixture::activate(window.get()));
    const Core::NotificationCenter &center = fixture.center;
    TestSupport::TempSettings scratch;
    Core::AppTheme theme(scratch.defaults);

    const auto everyPlace = [](const QString &) { return true; };
    const QList<App::Command> commands = App::allCommands(App::menuBarLayout(everyPlace));
    QVERIFY(!commands.isEmpty());
    for (const App::Command &command : commands) {
        const QByteArray what = command.id.toUtf8();
        switch (command.kind) {
        case App::CommandKind::Post:
        case App::CommandKind::GoToPlace:
            QVERIFY2(center.observerCount(command.notification) > 0, what.constData());
            break;
        case App::CommandKind::Direct:
            // The window's own menus carry these out themselves.
            QVERIFY2(window->findChild<QAction *>(command.id), what.constData());
            break;
        default:
            QVERIFY2(App::applySettingCommand(command, scratch.defaults, theme), what.constData());
            break;
        }
    }
}

void TestCommandReceivers::everyCommandThePalettePostsHasAReceiver()
{
    WindowFixture fixture;
    auto window = fixture.windowOn(fixture.tree.folder(QStringLiteral("work")));
    QVERIFY(WindowFixture::activate(window.get()));
    QStringList posted;
    Palette::PaletteActions actions;
    actions.post = [&](const QString &name) { posted.append(name); };
    // Everything else the window does itself, not through a notification.
    actions.newTab = [] {};
    actions.analyzeFolder = [](std::optional<QUuid>, const QString &) {};
    actions.findDuplicates = [](std::optional<QUuid>, const QString &) {};
    actions.showInFileManager = [](const QString &) {};
    Palette::PaletteInputs inputs;
    inputs.activeFolder = fixture.tree.root();
    for (const Palette::PaletteCommand &command :
         Palette::staticPaletteCommands(inputs, actions, diskFacts()))
        if (command.id.startsWith(u"act."))
            command.action();
    QVERIFY(!posted.isEmpty());
    for (const QString &name : posted) {
        QVERIFY2(fixture.center.observerCount(name) > 0, name.toUtf8().constData());
    }
}

VEL_TEST_MAIN(TestCommandReceivers)
#include "test_command_receivers.moc"
