#include "core/background_saver.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/selection_store.h"
#include "core/translation_tables.h"
#include "core/user_defaults.h"
#include "core/work.h"
#include "platform/fake_app_instance.h"
#include "platform/fake_desktop_notifications.h"
#include "platform/fake_file_system.h"
#include "platform/fake_volumes.h"
#include "platform/last_writes.h"
#include "platform/older_preferences.h"
#include "remote_server/remote_identity.h"
#include "remote_server/remote_server.h"
#include "sidebar/directory_store.h"
#include "window/application.h"
#include "window/ui/main_window.h"

#include "testsupport/held_patience.h"
#include "testsupport/start_read.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"
#include "testsupport/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QReadWriteLock>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <optional>

using namespace Window;

namespace {

QStringList menuTitles(Ui::MainWindow *window)
{
    QStringList titles;
    for (QAction *action : window->menuBar()->actions())
        titles.append(action->text());
    return titles;
}

QAction *commandAction(Ui::MainWindow *window, const QString &id)
{
    // Menus replaced by a language change are deleted on the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window->menuBar()->findChild<QAction *>(id);
}

// An undo step that flips a flag, standing in for a file operation.
class FlipCommand : public QUndoCommand
{
public:
    explicit FlipCommand(bool &flag) : m_flag(flag) {}
    void redo() override { m_flag = !m_flag; }
    void undo() override { m_flag = !m_flag; }

private:
    bool &m_flag;
};

// Counts the starts of remote access, which is switched on.
class StartCountingRemoteServer final : public Remote::Server::RemoteServer
{
public:
    int starts = 0;
    bool isEnabled() const override { return true; }
    bool isRunning() const override { return starts > 0; }
    void start() override { ++starts; }
};

// Keeps a widget's paints from reaching it while installed.
class PaintWithholder final : public QObject
{
protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        return event->type() == QEvent::Paint;
    }
};

// Withholds the paints of every browser.
class BrowserPaintWithholder final : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::Paint && watched->objectName() == QStringLiteral("browser");
    }
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings file's content with one value, as the store writes it.
QByteArray settingsHolding(const QString &scratch, const QString &key, int value)
{
    {
        Core::UserDefaults written(scratch);
        written.setValue(key, value);
    }
    (void)Core::BackgroundSaver::waitForWrites(scratch);
    return contentOf(scratch);
}

// What a run that quit while its disk was slow leaves: 1 under `key` in the settings file,
// and 2 handed to a writer that outlives it, held until Platform::letLastWritesStart().
// The older content, or nothing when the writer could not be made.
std::optional<QByteArray> writeHeldAfterAQuit(TestSupport::TempTree &tree,
                                              const QString &settingsFile, const QString &key)
{
    const QByteArray older = settingsHolding(settingsFile, key, 1);
    Platform::holdLastWrites();
    if (!Platform::writeWhenLetGo(
            settingsFile, settingsHolding(tree.path(QStringLiteral("scratch.json")), key, 2)))
        return std::nullopt;
    return older;
}

void letTheLastWritesGo()
{
    Platform::letLastWritesStart();
    (void)TestSupport::waitForBackgroundWork();
}

} // namespace

class TestUiApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startsWithTheFullMenuBar();
    void previewWindowIsMadeAfterTheFirstPaint();
    void volumesAreAskedForAfterTheFirstPaint();
    void remoteAccessStartsAfterTheFirstPaint();
    void languageOverrideWinsForTheRunOnly();
    void rightToLeftFromTheCommandLine();
    void languageChangeKeepsWindowsAndModels();
    void menuCommandsPostAndToggle();
    void undoActsOnTheWindowsOwnStack();
    void newAndCloseWindow();
    void replacedContentLeavesNoDanglingView();
    void notificationRequestFollowsTheSetting();
    void aTerminationSignalQuitsLikeTheQuitCommand();
    void remoteAccessStartsWhenSwitchedOn();
    void settingsOpenCentredOnTheirWindow();
    void settingsShowEveryTabTitleAfterALanguageChange();
    void askedLocationsOpenInTabsWithTheirItemsSelected();
    void sharedThumbnailsSpareTheNextStartAllDecoding();
    void theApplicationGoesWhileItsWorkIsStuck();
    void quittingLetsGoOfTheBusNamesFirst();
    void aStartWhileTheRunQuitsReadsTheSettingsOnceTheirLastChangeIsIn();
    void theFirstWindowOpensWhileTheStoresFilesHang();
    void aTerminationSignalWhileTheStoresAreReadQuits();
    void theStartReadsTheSettingsOnceTheLastRunsWriterIsDone();
    void settingsStillBeingWrittenWhenThePatienceEndsStartUnread();

private:
    Application *start(const QStringList &arguments = {QStringLiteral("velmora")},
                       Platform::Services services = Platform::makeFakeServices());

    std::unique_ptr<TestSupport::WindowFixture> m_fixture;
    Core::UserDefaults *m_defaults = nullptr;
    Application *m_app = nullptr;
    Platform::FakeDesktopNotifications *m_notifications = nullptr;
};

void TestUiApplication::init()
{
    m_fixture = std::make_unique<TestSupport::WindowFixture>();
    Core::setTranslationFolders({m_fixture->tree.folder(QStringLiteral("tables"))});
    m_defaults = &*m_fixture->defaults;
}

void TestUiApplication::cleanup()
{
    m_fixture->closeApplication();
    m_app = nullptr;
    // A test that played a quit leaves the savers' waits waiting again for the next.
    Core::BackgroundSaver::quittingEnded();
    Core::LocaleSettings(*m_defaults, [] { return QStringList{}; }).apply(Core::AppLanguage::En);
    m_fixture.reset();
}

Application *TestUiApplication::start(const QStringList &arguments, Platform::Services services)
{
    m_notifications =
        static_cast<Platform::FakeDesktopNotifications *>(services.notifications.get());
    m_app = &m_fixture->startApplication(arguments, std::move(services));
    return m_app;
}

void TestUiApplication::startsWithTheFullMenuBar()
{
    start();
    QCOMPARE(m_app->windows().size(), 1);
    Ui::MainWindow *window = m_app->windows().first();
    QCOMPARE(window->minimumSize(), QSize(720, 440));
    QCOMPARE(menuTitles(window).size(), 5);
    QCOMPARE(menuTitles(window).at(1), QStringLiteral("File"));
    QVERIFY(commandAction(window, QStringLiteral("app.restart"))
                ->text()
                .startsWith(QStringLiteral("Restart ")));
    // Start-up registers the defaults, records the migration and stores the state of
    // the window's tabs, nothing more.
    QCOMPARE(m_defaults->storedKeys(), (QStringList{QStringLiteral("browserTabs"),
                                                    QStringLiteral("preferencesMigratedFrom")}));
    QCOMPARE(m_defaults->real(QStringLiteral("terminalNotifyDelay")), 0.5);
}

// The preview window is made ahead of the first Space, so that Space opens it at once,
// but only once the main window has painted: making it first holds up the first paint.
void TestUiApplication::previewWindowIsMadeAfterTheFirstPaint()
{
    const auto previewWindow = [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("quickLookWindow"))
                return widget;
        return static_cast<QWidget *>(nullptr);
    };
    start();
    QVERIFY(m_app->windows().first()->isVisible());
    QVERIFY(!previewWindow());
    VEL_TRY_VERIFY(previewWindow());
    QVERIFY(!previewWindow()->isVisible());
}

// Asking for the volumes loads the desktop's volume services, which holds up the first
// paint; the window asks once it has painted, and shows what it gets then.
void TestUiApplication::volumesAreAskedForAfterTheFirstPaint()
{
    Platform::Services services = Platform::makeFakeServices();
    auto *volumes = static_cast<Platform::FakeVolumes *>(services.volumes.get());
    volumes->setMounted(
        {Platform::Volume{QStringLiteral("/media/usb"), QStringLiteral("Stick"), true, true}});
    m_app = &m_fixture->startApplication({QStringLiteral("velmora")}, std::move(services));
    Ui::MainWindow *window = m_app->windows().first();
    QVERIFY(window->isVisible());
    QCOMPARE(volumes->asks(), 0);
    VEL_TRY_COMPARE(window->findChildren<QWidget *>(QStringLiteral("volumeRow")).size(), 1);
    QCOMPARE(volumes->asks(), 1);
}

// Starting remote access loads its network part, which holds up the first paint: the
// window's terminals join the server when it is shown, the start waits for the paint and
// for the rows of the folder shown.
void TestUiApplication::remoteAccessStartsAfterTheFirstPaint()
{
    StartCountingRemoteServer server;
    m_fixture->services.remoteServer = &server;
    Window::plugInTerminals(m_fixture->services.parts, m_fixture->services,
                            &TestSupport::fakeShell);
    QVERIFY(m_fixture->store->addDirectory(m_fixture->tree.folder(QStringLiteral("Documents"))));
    auto window = m_fixture->makeWindow();
    PaintWithholder withholder;
    BrowserPaintWithholder browserWithholder;
    window->content()->installEventFilter(&withholder);
    qApp->installEventFilter(&browserWithholder);
    window->show();
    const auto turns = [] {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    };
    turns();
    QCOMPARE(server.terminals().sources().size(), 1);
    QCOMPARE(server.starts, 0);

    window->content()->removeEventFilter(&withholder);
    window->content()->update();
    turns();
    QCOMPARE(server.starts, 0); // the browser has painted no rows yet
    auto *browser = window->content()->findChild<QWidget *>(QStringLiteral("browser"));
    QVERIFY(browser && browser->isVisible());
    qApp->removeEventFilter(&browserWithholder);
    browser->update();
    VEL_TRY_COMPARE(server.starts, 1);
    // A later paint starts nothing more.
    window->content()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(server.starts, 1);
}

void TestUiApplication::languageOverrideWinsForTheRunOnly()
{
    m_defaults->setValue(QStringLiteral("appLanguage"), QStringLiteral("fr"));
    start({QStringLiteral("velmora"), QStringLiteral("--lang"), QStringLiteral("ja")});
    Ui::MainWindow *window = m_app->windows().first();
    QCOMPARE(menuTitles(window).at(1), QStringLiteral("ファイル"));
    QCOMPARE(m_app->services().locale->language(), Core::AppLanguage::Fr);
    QCOMPARE(m_defaults->text(QStringLiteral("appLanguage")), QStringLiteral("fr"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

void TestUiApplication::rightToLeftFromTheCommandLine()
{
    start({QStringLiteral("velmora"), QStringLiteral("--lang"), QStringLiteral("ar")});
    QCOMPARE(m_app->windows().first()->layoutDirection(), Qt::RightToLeft);
    // Arabic has no table yet: its texts are the English ones.
    QCOMPARE(menuTitles(m_app->windows().first()).at(1), QStringLiteral("File"));
    QVERIFY(!m_defaults->hasStoredValue(QStringLiteral("appLanguage")));
    m_app->services().locale->apply(Core::AppLanguage::En);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

void TestUiApplication::languageChangeKeepsWindowsAndModels()
{
    start();
    QPointer<Ui::MainWindow> window = m_app->windows().first();
    QPointer<QWidget> content = window->content();
    QPointer<QUndoStack> undo = window->undoStack();
    bool flag = false;
    undo->push(new FlipCommand(flag));

    m_app->services().locale->setLanguage(Core::AppLanguage::Ar);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    QCOMPARE(window->layoutDirection(), Qt::RightToLeft);
    m_app->services().locale->setLanguage(Core::AppLanguage::Ja);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

    // Same window, same content, same undo history; only the texts changed.
    QVERIFY(window);
    QVERIFY(content);
    QCOMPARE(window->content(), content.data());
    QCOMPARE(undo->count(), 1);
    QCOMPARE(menuTitles(window).at(2), QStringLiteral("編集"));
    QCOMPARE(commandAction(window, QStringLiteral("edit.copy"))->text(), QStringLiteral("コピー"));
    QCOMPARE(m_defaults->text(QStringLiteral("appLanguage")), QStringLiteral("ja"));
}

void TestUiApplication::menuCommandsPostAndToggle()
{
    start();
    Ui::MainWindow *window = m_app->windows().first();
    QStringList posted;
    QObject receiver;
    for (const QString &name : {Core::Names::tessalineCopy, Core::Names::tessalineGoTo}) {
        m_app->services().center.observe(name, &receiver, [&](const Core::Notification &n) {
            posted.append(n.name + QLatin1Char(' ') + n.object.toUrl().toLocalFile());
        });
    }
    commandAction(window, QStringLiteral("edit.copy"))->trigger();
    QAction *computer = commandAction(window, QStringLiteral("go.computer"));
    QVERIFY(computer);
    computer->trigger();
    QCOMPARE(posted, (QStringList{Core::Names::tessalineCopy + QLatin1Char(' '),
                                  Core::Names::tessalineGoTo + QStringLiteral(" /")}));

    QAction *pathBar = commandAction(window, QStringLiteral("view.pathBar"));
    QCOMPARE(pathBar->text(), QStringLiteral("Hide Path Bar"));
    pathBar->trigger();
    QCOMPARE(m_defaults->boolValue(QStringLiteral("showPathBar"), true), false);
    QCOMPARE(pathBar->text(), QStringLiteral("Show Path Bar"));

    QAction *list = commandAction(window, QStringLiteral("view.mode.list"));
    QVERIFY(list->isChecked());
    list->trigger(); // choosing the checked mode again keeps it checked
    QVERIFY(list->isChecked());
    commandAction(window, QStringLiteral("view.mode.icon"))->trigger();
    QVERIFY(!list->isChecked());

    commandAction(window, QStringLiteral("view.theme.paper"))->trigger();
    QCOMPARE(m_defaults->text(QStringLiteral("themePreset")), QStringLiteral("paper"));
    QVERIFY(commandAction(window, QStringLiteral("view.theme.paper"))->isChecked());
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 200);
    commandAction(window, QStringLiteral("view.theme.dracula"))->trigger();
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 80);
    QVERIFY(!commandAction(window, QStringLiteral("view.theme.paper"))->isChecked());
}

void TestUiApplication::undoActsOnTheWindowsOwnStack()
{
    start();
    Ui::MainWindow *first = m_app->windows().first();
    Ui::MainWindow *second = m_app->openMainWindow();
    bool flag = false;
    QAction *undoFirst = commandAction(first, QStringLiteral("edit.undo"));
    QAction *undoSecond = commandAction(second, QStringLiteral("edit.undo"));
    QVERIFY(!undoFirst->isEnabled());
    second->undoStack()->push(new FlipCommand(flag));
    QVERIFY(flag);
    QVERIFY(!undoFirst->isEnabled());
    QVERIFY(undoSecond->isEnabled());
    undoFirst->trigger();
    QVERIFY(flag);
    undoSecond->trigger();
    QVERIFY(!flag);
    commandAction(second, QStringLiteral("edit.redo"))->trigger();
    QVERIFY(flag);
}

// Replacing the content deletes the content view; nothing may reach it afterwards.
void TestUiApplication::replacedContentLeavesNoDanglingView()
{
    start();
    Ui::MainWindow *window = m_app->openMainWindow();
    QVERIFY(window->fileOperations());
    window->hide();
    window->setContent(new QLabel(QStringLiteral("other")));
    QCOMPARE(window->fileOperations(), nullptr);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, TestSupport::hangGuardMs));
}

void TestUiApplication::newAndCloseWindow()
{
    start();
    Ui::MainWindow *first = m_app->windows().first();
    commandAction(first, QStringLiteral("window.new"))->trigger();
    QCOMPARE(m_app->windows().size(), 2);
    Ui::MainWindow *second = m_app->windows().last();
    commandAction(second, QStringLiteral("window.close"))->trigger();
    VEL_TRY_COMPARE(m_app->windows().size(), 1);
    QCOMPARE(m_app->windows().first(), first);

    commandAction(first, QStringLiteral("app.settings"))->trigger();
    QPointer<QWidget> settings = m_app->settingsWindow();
    QVERIFY(settings && settings->isVisible());
    // Closed and opened again, it shows what was changed meanwhile (here from the View
    // menu's side, the stored value).
    settings->close();
    m_defaults->setValue(QStringLiteral("showHiddenFiles"), true);
    commandAction(first, QStringLiteral("app.settings"))->trigger();
    QVERIFY(m_app->settingsWindow() && m_app->settingsWindow()->isVisible());
    QCheckBox *hidden = nullptr;
    for (auto *box : m_app->settingsWindow()->findChildren<QCheckBox *>()) {
        if (box->text() == QStringLiteral("Show Hidden Files"))
            hidden = box;
    }
    QVERIFY(hidden && hidden->isChecked());
}

void TestUiApplication::notificationRequestFollowsTheSetting()
{
    start();
    QCOMPARE(m_notifications->requestCount(), 1);
    m_fixture->closeApplication();
    m_app = nullptr;
    m_defaults->setValue(QStringLiteral("terminalNotifyEnabled"), false);
    start();
    QCOMPARE(m_notifications->requestCount(), 0);
}

void TestUiApplication::aTerminationSignalQuitsLikeTheQuitCommand()
{
    Platform::Services services = Platform::makeFakeServices();
    auto *quitSignals = static_cast<Platform::FakeQuitSignals *>(services.quitSignals.get());
    m_app = &m_fixture->startApplication({QStringLiteral("velmora")}, std::move(services));
    QCOMPARE(m_app->windows().size(), 1);
    QPointer<QWidget> window = m_app->windows().first();
    QVERIFY(!m_app->services().quitting.stop_requested());
    quitSignals->deliver(SIGTERM);
    VEL_TRY_VERIFY(!window || !window->isVisible());
    // The scans, walks and listings of the windows are told to stop as quitting begins.
    QVERIFY(m_app->services().quitting.stop_requested());
}

void TestUiApplication::remoteAccessStartsWhenSwitchedOn()
{
    auto identity = Remote::Server::RemoteIdentity::generate();
    identity.enabled = true;
    QVERIFY(identity.save(Remote::Server::remoteIdentityFolder()));
    start();
    Remote::Server::RemoteServer *server = m_app->services().remoteServer;
    QVERIFY(server);
    VEL_TRY_VERIFY(server->isRunning());

    commandAction(m_app->windows().first(), QStringLiteral("app.settings"))->trigger();
    auto *tabs = m_app->settingsWindow()->findChild<QTabWidget *>();
    QVERIFY(tabs);
    // Doubled, so that the tab bar shows the "&" instead of underlining the next letter.
    QCOMPARE(tabs->tabText(tabs->count() - 1), QStringLiteral("iPhone && iPad"));

    // The page is made as its tab is first shown. The pairing code shows whole: the
    // window grows to the page's wrapped text.
    tabs->setCurrentIndex(tabs->count() - 1);
    // The page comes from the remote-access module, whose classes are its own: found by
    // name, not by this program's copy of the class.
    const QList<QWidget *> inPage = tabs->currentWidget()->findChildren<QWidget *>();
    QVERIFY(std::any_of(inPage.begin(), inPage.end(), [](const QWidget *widget) {
        return widget->inherits("Remote::Server::Ui::RemoteSettingsTab");
    }));
    QLabel *code = nullptr;
    for (auto *label : tabs->currentWidget()->findChildren<QLabel *>()) {
        if (!label->pixmap().isNull())
            code = label;
    }
    QVERIFY(code);
    VEL_TRY_VERIFY(code->isVisible());
    VEL_TRY_VERIFY(code->height() >= code->pixmap().deviceIndependentSize().height());
}

void TestUiApplication::settingsOpenCentredOnTheirWindow()
{
    start();
    Ui::MainWindow *window = m_app->windows().first();
    window->setGeometry(40, 90, 720, 440);
    commandAction(window, QStringLiteral("app.settings"))->trigger();
    QWidget *settings = m_app->settingsWindow();
    QVERIFY(settings && settings->isVisible());
    // Opened on its first page, it is still wide enough for every tab title.
    QTabBar *titles = settings->findChild<QTabBar *>();
    QVERIFY(titles);
    QVERIFY2(
        titles->width() >= titles->sizeHint().width(),
        qPrintable(QStringLiteral("%1 < %2").arg(titles->width()).arg(titles->sizeHint().width())));
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY(screen.contains(settings->frameGeometry()));
    const QPoint offset = settings->frameGeometry().center() - window->frameGeometry().center();
    // Within a few pixels: the window may still grow to fit its page's wrapped text.
    QVERIFY2(offset.manhattanLength() <= 8, qPrintable(QString::number(offset.manhattanLength())));
}

// The window opened in English widens, as it shows, to the longer titles of another
// language chosen in it.
void TestUiApplication::settingsShowEveryTabTitleAfterALanguageChange()
{
    m_fixture->tree.file(QStringLiteral("tables/de.json"),
                         R"({"General": "Allgemeine Einstellungen",
                             "Appearance": "Darstellung und Farben",
                             "iPhone & iPad": "iPhone & iPad im lokalen Netz"})");
    start();
    commandAction(m_app->windows().first(), QStringLiteral("app.settings"))->trigger();
    QWidget *settings = m_app->settingsWindow();
    QVERIFY(settings && settings->isVisible());
    QTabBar *titles = settings->findChild<QTabBar *>();
    QVERIFY(titles);
    const QString english = titles->tabText(0);
    m_app->services().locale->setLanguage(Core::AppLanguage::De);
    QCOMPARE(titles->tabText(0), QStringLiteral("Allgemeine Einstellungen"));
    VEL_TRY_VERIFY2(
        titles->width() >= titles->sizeHint().width(),
        qPrintable(QStringLiteral("%1 < %2").arg(titles->width()).arg(titles->sizeHint().width())));
    m_app->services().locale->setLanguage(Core::AppLanguage::En);
    QCOMPARE(titles->tabText(0), english);
}

// The command line's locations and other programs' requests open tabs in the window:
// a file's folder with the file selected, once its listing holds it.
void TestUiApplication::askedLocationsOpenInTabsWithTheirItemsSelected()
{
    using Request = Platform::ShowRequest;
    const QString docs = m_fixture->tree.folder(QStringLiteral("docs"));
    const QString a = m_fixture->tree.file(QStringLiteral("docs/a.txt"), "a");
    const QString b = m_fixture->tree.file(QStringLiteral("docs/b.txt"), "b");
    const auto uri = [](const QString &path) { return QUrl::fromLocalFile(path).toString(); };
    const auto selected = [this] { return m_app->services().selection.urls(); };
    Platform::Services services = Platform::makeFakeServices();
    auto *instance = static_cast<Platform::FakeAppInstance *>(services.instance.get());
    start({QStringLiteral("velmora"), a}, std::move(services));
    QVERIFY(instance->isServing());
    // The command line's file shows once the disk has said what it is, in the empty tab
    // of a first start.
    App::BrowserTabsModel &tabs = TestSupport::WindowFixture::tabsOf(m_app->windows().first());
    VEL_TRY_COMPARE(tabs.activeTab()->currentPath, std::optional<QString>(docs));
    QCOMPARE(tabs.tabs().size(), 1);
    VEL_TRY_COMPARE(selected(), QList<QUrl>{QUrl::fromLocalFile(a)});

    // The folder's tab shows the next item asked for in it, in the browser it has, and
    // says what it could not find; another folder gets a tab of its own.
    const QPointer<QWidget> browser =
        m_app->windows().first()->findChild<QWidget *>(QStringLiteral("browser"));
    QVERIFY(browser);
    const auto shown = instance->ask(
        {Request::Kind::ShowItems, {uri(b), uri(m_fixture->tree.path(QStringLiteral("gone")))}});
    VEL_TRY_VERIFY(shown->has_value());
    QVERIFY(!(*shown)->refusal);
    QCOMPARE(tabs.tabs().size(), 1);
    VEL_TRY_COMPARE(selected(), QList<QUrl>{QUrl::fromLocalFile(b)});
    QCOMPARE(m_app->windows().first()->findChild<QWidget *>(QStringLiteral("browser")),
             browser.data());
    VEL_TRY_COMPARE(
        m_app->windows().first()->findChild<QLabel *>(QStringLiteral("browserStatus"))->text(),
        QStringLiteral("1 item was not found."));
    const auto other =
        instance->ask({Request::Kind::ShowFolders, {uri(docs + QStringLiteral("/.."))}});
    VEL_TRY_VERIFY(other->has_value());
    QCOMPARE(tabs.tabs().size(), 2);

    // A location that is not a local file refuses the whole request.
    const auto refused =
        instance->ask({Request::Kind::ShowItems, {QStringLiteral("trash:///b.txt"), uri(a)}});
    VEL_TRY_VERIFY(refused->has_value());
    QVERIFY((*refused)->refusal);
    QCOMPARE((*refused)->refusal->reason, Platform::ShowRefusal::Reason::NotLocal);
    QCOMPARE(tabs.tabs().size(), 2);

    const auto info = instance->ask({Request::Kind::ShowItemProperties, {uri(a)}});
    VEL_TRY_VERIFY(info->has_value());
    QVERIFY(!(*info)->refusal);
    VEL_TRY_VERIFY(m_app->windows().first()->findChild<QWidget *>(QStringLiteral("infoPanel")));
    QCOMPARE(m_app->windows().first()->findChild<QLabel *>(QStringLiteral("infoName"))->text(),
             QStringLiteral("a.txt"));
}

// A browse files the thumbnails it makes in the desktop's shared folder; after a restart
// the same browse reads them there and decodes no picture. A picture opened is a picture
// decoded: reading a shared thumbnail looks at the file's status only.
void TestUiApplication::sharedThumbnailsSpareTheNextStartAllDecoding()
{
    const QString pictures = QDir::homePath() + QStringLiteral("/Holiday pictures");
    QVERIFY(QDir().mkpath(pictures));
    QVERIFY(QFile::setPermissions(pictures, QFileDevice::Permissions(0x7755)));
    for (int i = 0; i < 3; ++i) {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 100, 200, 200));
        QVERIFY(picture.save(pictures + QStringLiteral("/photo %1.jpg").arg(i), "jpeg"));
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/thumbnails/normal");
    m_defaults->setValue(QStringLiteral("viewMode"), QStringLiteral("icon"));
    // Counted on the workers that make the thumbnails.
    std::atomic<int> pictureOpens = 0;
    std::atomic<int> filedOpens = 0;
    const auto browse = [&] {
        pictureOpens = 0;
        filedOpens = 0;
        Platform::Services services = Platform::makeFakeServices();
        static_cast<Platform::FakeFileSystem *>(services.fileSystem.get())
            ->setBeforeCall([&](Platform::FileSystemCall call, const QString &path) {
                if (call != Platform::FileSystemCall::OpenFile)
                    return;
                if (path.startsWith(pictures))
                    ++pictureOpens;
                else if (path.startsWith(cache))
                    ++filedOpens;
            });
        start({QStringLiteral("velmora"), pictures}, std::move(services));
    };

    browse();
    VEL_TRY_COMPARE(QDir(cache).entryList(QDir::Files).size(), 3);
    QCOMPARE(pictureOpens.load(), 3);

    m_fixture->closeApplication();
    browse();
    VEL_TRY_COMPARE(filedOpens.load(), 3);
    QCOMPARE(pictureOpens.load(), 0);
}

// Work stuck on a disk that stopped answering holds nothing up: the application goes at
// once, and the work ends on its own once the disk answers.
void TestUiApplication::theApplicationGoesWhileItsWorkIsStuck()
{
    start();
    // The window's own listings end first: they read the services the application owns.
    QVERIFY(TestSupport::waitForBackgroundWork());
    auto released = std::make_shared<QSemaphore>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    QVERIFY(Core::Work::shared().run(Core::WorkShare::disk(m_fixture->tree.path(QString())),
                                     [released, ended] {
                                         released->acquire();
                                         *ended = true;
                                     }));
    m_fixture->app.reset();
    m_app = nullptr;
    QVERIFY(!ended->load());
    released->release();
    VEL_TRY_VERIFY(ended->load());
}

// The bus names go as quitting begins, before the shells' grace period and the last
// saves: a start meanwhile claims them instead of handing over to a program that ends.
void TestUiApplication::quittingLetsGoOfTheBusNamesFirst()
{
    Platform::Services services = Platform::makeFakeServices();
    auto *instance = static_cast<Platform::FakeAppInstance *>(services.instance.get());
    start({QStringLiteral("velmora")}, std::move(services));
    QVERIFY(instance->isServing());
    bool letGoBeforeTheShells = false;
    // Connected after the application's own handlers: the names are gone by then.
    connect(qApp, &QCoreApplication::aboutToQuit, m_app,
            [&] { letGoBeforeTheShells = instance->hasLetGo(); });
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    QVERIFY(letGoBeforeTheShells);
    QVERIFY(!instance->isServing());
    QVERIFY(m_app->services().quitting.stop_requested());
}

// A setting changed just before Quit, and the settings' disk slow: a start while the
// run ends reads the settings file only once that change is written, rather than read
// the older content and later save it over the change. With the write in, a start reads
// at once, while the run that quits still goes on.
void TestUiApplication::aStartWhileTheRunQuitsReadsTheSettingsOnceTheirLastChangeIsIn()
{
    const QString settingsFile = m_fixture->tree.path(QStringLiteral("quitting/settings.json"));
    const QString key = QStringLiteral("changedBeforeTheQuit");
    (void)settingsHolding(settingsFile, key, 1);
    auto disk = std::make_shared<QReadWriteLock>();
    Core::UserDefaults settings(settingsFile, [disk, settingsFile](const QByteArray &content) {
        const QReadLocker answering(disk.get());
        return Core::UserDefaults::writeFile(settingsFile, content);
    });
    m_fixture->keyMonitor.reset();
    Application app(Platform::makeFakeServices(), settings);
    app.setStorePatience(TestSupport::heldPatience());
    app.start({QStringLiteral("velmora")});
    VEL_TRY_VERIFY(app.isStarted());
    QVERIFY(settings.flush());
    QVERIFY(Core::BackgroundSaver::waitForWrites(settingsFile));

    disk->lockForWrite();
    settings.setValue(key, 2);
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    TestSupport::StartRead whileWriting(settingsFile);
    VEL_TRY_VERIFY(whileWriting.isDoneOrWaiting());
    disk->unlock();
    const TestSupport::Watchdog guard("a start's read of the settings of a run that quits");
    QVERIFY(Core::BackgroundSaver::waitForWrites(settingsFile));
    QCOMPARE(whileWriting.content(), contentOf(settingsFile));
    QCOMPARE(Core::UserDefaults(settingsFile).integer(key), 2);

    TestSupport::StartRead written(settingsFile);
    QCOMPARE(written.content(), contentOf(settingsFile));
}

// The configuration folders on a mount that does not answer: the first window opens
// once the start gives up on the stores' files, nothing this run sets is written over
// them meanwhile, and their contents are taken, and kept, once they answer.
void TestUiApplication::theFirstWindowOpensWhileTheStoresFilesHang()
{
    const QString settingsFile = m_fixture->tree.path(QStringLiteral("hung/settings.json"));
    const QString key = QStringLiteral("storedBeforeTheStart");
    {
        Core::UserDefaults before(settingsFile);
        before.setValue(key, 7);
    }
    const QString folders = Sidebar::DirectoryStore::defaultBaseDir();
    const QString foldersFile = folders + QStringLiteral("/directories.json");
    QDir(folders).removeRecursively();
    const auto removeFolders = qScopeGuard([folders] { QDir(folders).removeRecursively(); });
    {
        Sidebar::DirectoryStore before(*m_fixture->fakeServices.fileSystem, folders);
        QVERIFY(before.addCategory(QStringLiteral("Mine")));
    }
    QVERIFY(Core::BackgroundSaver::waitForWrites(foldersFile));
    QVERIFY(Core::BackgroundSaver::waitForWrites(settingsFile));
    const QByteArray settingsOnDisk = contentOf(settingsFile);
    const QByteArray foldersOnDisk = contentOf(foldersFile);
    Platform::Services services = Platform::makeFakeServices();
    auto answer = std::make_shared<QSemaphore>();
    auto asked = std::make_shared<std::atomic<int>>(0);
    static_cast<Platform::FakeFileSystem *>(services.fileSystem.get())
        ->setBeforeCall([hung = QStringList{settingsFile, foldersFile}, answer,
                         asked](Platform::FileSystemCall call, const QString &path) {
            if (call != Platform::FileSystemCall::ReadFile || !hung.contains(path))
                return;
            ++*asked;
            answer->acquire();
        });
    m_fixture->keyMonitor.reset();
    Core::UserDefaults settings(settingsFile, Core::UserDefaults::Reading::Later);
    {
        Application app(std::move(services), settings);
        // A check that fails lets the reads go and waits for them, or the application
        // would go under them.
        const auto letGo = qScopeGuard([answer] {
            answer->release(2);
            (void)TestSupport::waitForBackgroundWork();
        });
        std::function<void()> giveUp;
        app.setStorePatience(TestSupport::heldPatience(&giveUp));
        app.start({QStringLiteral("velmora")});
        VEL_TRY_COMPARE(asked->load(), 2);
        QVERIFY(!app.isStarted() && app.windows().isEmpty());
        QVERIFY(giveUp);
        giveUp();
        VEL_TRY_VERIFY(app.isStarted());
        QCOMPARE(app.windows().size(), 1);
        Sidebar::DirectoryStore &directories = *app.services().directories;
        QVERIFY(!settings.isRead() && !directories.isRead());
        QCOMPARE(settings.integer(key), 0);
        QCOMPARE(directories.categories().size(), 1);
        // The window stored its tabs and a folder is registered; the files keep what
        // they had.
        QVERIFY(settings.hasStoredValue(QStringLiteral("browserTabs")));
        QVERIFY(directories.addDirectory(m_fixture->tree.folder(QStringLiteral("f"))));
        QVERIFY(!settings.flush());
        QVERIFY(Core::BackgroundSaver::waitForWrites(foldersFile));
        QCOMPARE(contentOf(settingsFile), settingsOnDisk);
        QCOMPARE(contentOf(foldersFile), foldersOnDisk);

        answer->release(2);
        VEL_TRY_VERIFY(settings.isRead() && directories.isRead());
        QCOMPARE(settings.integer(key), 7);
        QCOMPARE(directories.categories().size(), 2);
        QCOMPARE(directories.categories().last().name, QStringLiteral("Mine"));
        QVERIFY(settings.flush());
        const Core::UserDefaults written(settingsFile);
        QCOMPARE(written.integer(key), 7);
        QVERIFY(written.hasStoredValue(QStringLiteral("browserTabs")));
    }
}

// A termination signal while the settings file hangs quits at once; the start's patience
// running out afterwards opens no window.
void TestUiApplication::aTerminationSignalWhileTheStoresAreReadQuits()
{
    const QString file = m_fixture->tree.path(QStringLiteral("hung/settings.json"));
    Platform::Services services = Platform::makeFakeServices();
    auto *quitSignals = static_cast<Platform::FakeQuitSignals *>(services.quitSignals.get());
    auto answer = std::make_shared<QSemaphore>();
    static_cast<Platform::FakeFileSystem *>(services.fileSystem.get())
        ->setBeforeCall([file, answer](Platform::FileSystemCall call, const QString &path) {
            if (call == Platform::FileSystemCall::ReadFile && path == file)
                answer->acquire();
        });
    m_fixture->keyMonitor.reset();
    Core::UserDefaults settings(file, Core::UserDefaults::Reading::Later);
    Application app(std::move(services), settings);
    const auto letGo = qScopeGuard([answer] {
        answer->release();
        (void)TestSupport::waitForBackgroundWork();
    });
    std::function<void()> giveUp;
    app.setStorePatience(TestSupport::heldPatience(&giveUp));
    app.start({QStringLiteral("velmora")});
    VEL_TRY_VERIFY(giveUp);
    quitSignals->deliver(SIGTERM);
    VEL_TRY_VERIFY(app.services().quitting.stop_requested());
    giveUp();
    QCoreApplication::processEvents();
    QVERIFY(!app.isStarted());
    QVERIFY(app.windows().isEmpty());
}

// A run quit while its disk was slow: its last settings are on their way to the file,
// by a writer that outlives it, when the next start reads the file. The start reads it
// once the writer has renamed the new content over it, so the quit's last changes are
// neither read as the older ones nor saved over by this run.
void TestUiApplication::theStartReadsTheSettingsOnceTheLastRunsWriterIsDone()
{
    const QString settingsFile = m_fixture->tree.path(QStringLiteral("quit/settings.json"));
    const QString key = QStringLiteral("changedBeforeTheQuit");
    QVERIFY(writeHeldAfterAQuit(m_fixture->tree, settingsFile, key));
    const auto letGo = qScopeGuard(letTheLastWritesGo);
    m_fixture->keyMonitor.reset();
    Core::UserDefaults settings(settingsFile, Core::UserDefaults::Reading::Later);
    Application app(Platform::makeFakeServices(), settings);
    app.setStorePatience(TestSupport::heldPatience());
    app.start({QStringLiteral("velmora")});

    // The quit's process ends.
    Platform::letLastWritesStart();
    VEL_TRY_VERIFY(app.isStarted());
    QVERIFY(settings.isRead());
    QCOMPARE(settings.integer(key), 2);
    QVERIFY(settings.flush());
    QVERIFY(Core::BackgroundSaver::waitForWrites(settingsFile));
    const Core::UserDefaults written(settingsFile);
    QCOMPARE(written.integer(key), 2);
    QVERIFY(written.hasStoredValue(QStringLiteral("browserTabs")));
}

// The writer of the run that quit does not end within the start's patience (its disk
// hangs): the store starts unread, as when the file does not answer, and writes nothing
// over the file; it takes the new content once the writer is done.
void TestUiApplication::settingsStillBeingWrittenWhenThePatienceEndsStartUnread()
{
    const QString settingsFile = m_fixture->tree.path(QStringLiteral("quit/settings.json"));
    const QString key = QStringLiteral("changedBeforeTheQuit");
    const std::optional<QByteArray> older = writeHeldAfterAQuit(m_fixture->tree, settingsFile, key);
    QVERIFY(older);
    const auto letGo = qScopeGuard(letTheLastWritesGo);
    m_fixture->keyMonitor.reset();
    Core::UserDefaults settings(settingsFile, Core::UserDefaults::Reading::Later);
    Application app(Platform::makeFakeServices(), settings);
    std::function<void()> giveUp;
    app.setStorePatience(TestSupport::heldPatience(&giveUp));
    app.start({QStringLiteral("velmora")});
    VEL_TRY_VERIFY(giveUp);
    giveUp();
    VEL_TRY_VERIFY(app.isStarted());
    QVERIFY(!settings.isRead());
    QVERIFY(settings.hasStoredValue(QStringLiteral("browserTabs")));
    QVERIFY(!settings.flush());
    QCOMPARE(contentOf(settingsFile), *older);

    Platform::letLastWritesStart();
    VEL_TRY_VERIFY(settings.isRead());
    QCOMPARE(settings.integer(key), 2);
}

VEL_TEST_MAIN(TestUiApplication)
#include "test_ui_application.moc"
