/*
 * Exercises MainWindowState, the window logic between the tab model, the registered folders and
 * the titles and toolbar shown to the user. A fixture builds a tab model on temporary settings, a
 * fixed folder list, and a state object whose title formatter wraps a folder name in guillemets.
 * That makes a formatter title easy to tell apart from a display name or a plain folder name. The
 * tests cover the ordered steps of the first showing, when the first registered folder fills a
 * tab, how typed or opened paths resolve to a registered or temporary root, titles, the toolbar,
 * closing tabs, removed roots and two toggle helpers.
 */
#include "app/main_window_state.h"

#include "app/browser_tabs_model.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "fixed_folders.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QDir>

using App::BrowserTab;
using App::MainWindowState;
using Core::RegisteredDirectory;

namespace {

// Members initialise in declaration order, so tabs and folders exist before state receives them,
// and state must stay declared after both. The settings fixture's tree creates the folders: docs
// is a direct child of Work, and deep is a grandchild.
struct WindowStateFixture : TestSupport::TempSettings
{
    App::BrowserTabsModel tabs{defaults};
    FixedFolders folders;
    // The formatter takes only the last path component, so a tab at Work/docs/deep is titled
    // «deep».
    MainWindowState state{tabs, folders, [](const QString &path) {
                              return QStringLiteral("«%1»").arg(QFileInfo(path).fileName());
                          }};
    QString work = tree.folder(QStringLiteral("Work"));
    QString docs = tree.folder(QStringLiteral("Work/docs"));
    QString deep = tree.folder(QStringLiteral("Work/docs/deep"));
    QString other = tree.folder(QStringLiteral("other"));

    // Work is registered with the display name "仕事" and docs as its child.
    void registerWork()
    {
        // Only the top entry gets a display name, and docs stays a bare child; assigning the list
        // replaces whatever was registered, so Work is the only top folder.
        RegisteredDirectory top = RegisteredDirectory::make(work);
        top.displayName = QStringLiteral("仕事");
        top.children.append(RegisteredDirectory::make(docs));
        folders.folders = {top};
    }
    // This dereferences activeTab without a check, so tests call it only while some tab is active.
    const BrowserTab &active() const { return *tabs.activeTab(); }
};

} // namespace

Q_DECLARE_METATYPE(std::function<void(WindowStateFixture &)>)
Q_DECLARE_METATYPE(App::ToolbarState)

class TestMainWindowState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstShowingRunsItsStepsInOrder();
    void firstRegisteredFolderFillsOnlyAnEmptyTab();
    void withoutRegisteredFoldersTheTabStaysEmpty();
    void openingFolders();
    void goToFolderEntries_data();
    void goToFolderEntries();
    void tabTitlesAndFolders();
    void toolbarActsOnlyOnAShownFolder_data();
    void toolbarActsOnlyOnAShownFolder();
    void closingTheLastTabClosesTheWindow();
    void removedRootsEmptyTabs();
    void toggles();
};

void TestMainWindowState::firstShowingRunsItsStepsInOrder()
{
    WindowStateFixture f;
    f.registerWork();
    QStringList order;
    // Each step appends its name when called; the names are string literals, which outlive the
    // returned lambdas.
    auto step = [&](const char *name) {
        return [&order, name] { order << QString::fromLatin1(name); };
    };
    MainWindowState::FirstShownSteps steps;
    steps.applyAppearance = step("appearance");
    // isFolderBusy answers true and logs "busy?". That entry is absent from the expected
    // first-show order, so the first showing does not consult the predicate.
    steps.isFolderBusy = [&](const QString &) {
        order << QStringLiteral("busy?");
        return true;
    };
    steps.connectRemoteServer = step("remote");
    steps.makeRemoteFileSource = step("files");
    steps.offerResumeWork = [&] {
        // The first folder is chosen before resuming work is offered.
        order << (f.active().rootId ? QStringLiteral("resume after folder")
                                    : QStringLiteral("resume"));
    };
    steps.refreshVolumes = step("volumes");
    steps.refreshCloudLocations = step("cloud");
    steps.reloadVaults = step("vaults");
    f.state.windowFirstShown(steps);
    QCOMPARE(order.join(u','), QStringLiteral("appearance,remote,files,resume after folder,"
                                              "volumes,cloud,vaults"));
    // The predicate is the model's from now on.
    f.tabs.setCurrentPath(f.other, f.active().id);
    QCOMPARE(order.last(), QStringLiteral("busy?"));
    // With the predicate answering busy, the tab moves to other, but its terminal stays at Work,
    // where the first showing put it.
    QCOMPARE(f.active().terminalPath, std::optional(f.work));
}

void TestMainWindowState::firstRegisteredFolderFillsOnlyAnEmptyTab()
{
    WindowStateFixture f;
    f.registerWork();
    // A tab on another folder (restored, or from "Go to Folder") keeps it.
    f.tabs.openTab(f.other);
    f.state.selectFirstRegisteredFolderIfNeeded();
    // openTab gives an unregistered folder a temporary root. selectFirstRegisteredFolderIfNeeded
    // leaves that tab as it is.
    QCOMPARE(f.active().temporaryRoot->path, f.other);
    QCOMPARE(f.active().currentPath, std::optional(f.other));

    // A new empty tab has no root, so the call fills it with the first registered folder as root,
    // current path and terminal path.
    f.tabs.newTab();
    f.state.selectFirstRegisteredFolderIfNeeded();
    QCOMPARE(f.active().rootId, std::optional(f.folders.folders.first().id));
    QCOMPARE(f.active().currentPath, std::optional(f.work));
    QCOMPARE(f.active().terminalPath, std::optional(f.work));

    // A tab that shows a folder keeps it, under a temporary root or a registered one.
    f.tabs.openTab(f.other);
    // A copy of the whole tab is taken before the call, so the test proves that nothing about it
    // changed, not just its path.
    const App::BrowserTab shown = f.active();
    f.state.selectFirstRegisteredFolderIfNeeded();
    QCOMPARE(f.active(), shown);
    // A new tab already under the registered root at docs keeps docs rather than being reset to
    // Work.
    f.tabs.newTab(f.folders.folders.first().id, f.docs);
    f.state.selectFirstRegisteredFolderIfNeeded();
    QCOMPARE(f.active().currentPath, std::optional(f.docs));
}

void TestMainWindowState::withoutRegisteredFoldersTheTabStaysEmpty()
{
    WindowStateFixture f;
    // Every first-show step is left empty. With no registered folders the tab stays rootless, the
    // window has no title, and activeFolder falls back to the home folder.
    f.state.windowFirstShown({});
    QVERIFY(!f.active().hasRoot());
    QCOMPARE(f.state.windowTitle(), std::nullopt);
    QCOMPARE(f.state.activeFolder(), QDir::homePath());
}

void TestMainWindowState::openingFolders()
{
    WindowStateFixture f;
    f.registerWork();
    // The trailing slash is dropped before matching. docs is found as Work's registered child and
    // becomes the tab's root itself, not Work with a path below it.
    f.state.showFolder(f.docs + QStringLiteral("/"));
    QCOMPARE(f.active().rootId, std::optional(f.folders.folders.first().children.first().id));
    QCOMPARE(f.active().currentPath, std::optional(f.docs));

    f.state.showFolder(f.deep); // deeper than a direct child: not found
    QVERIFY(!f.active().rootId);
    // deep is opened under a temporary root of its own and becomes the active folder.
    QCOMPARE(f.active().temporaryRoot->path, f.deep);
    QCOMPARE(f.state.activeFolder(), f.deep);

    // An empty path is ignored, and the previous folder stays active.
    f.state.showFolder(QString());
    QCOMPARE(f.state.activeFolder(), f.deep);
}

void TestMainWindowState::goToFolderEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("folder"); // below home; "-" for none
    // Only trailing whitespace is trimmed, so "~/Music " expands to the Music folder under home. A
    // leading space is dropped from the result but stops tilde expansion, so " ~/Music" resolves
    // against the current directory as a folder literally named ~.
    QTest::newRow("tilde path with a trailing space")
        << QStringLiteral("~/Music ") << QDir::home().filePath(QStringLiteral("Music"));
    QTest::newRow("tilde alone") << QStringLiteral("~") << QDir::homePath();
    QTest::newRow("leading space stops the tilde")
        << QStringLiteral(" ~/Music") << QDir::current().filePath(QStringLiteral("~/Music"));
    // Whitespace alone gives no folder; the "-" sentinel becomes nullopt in the comparison below.
    QTest::newRow("blanks only") << QStringLiteral("  \n") << QStringLiteral("-");
}

void TestMainWindowState::goToFolderEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, folder);
    QCOMPARE(MainWindowState::enteredFolder(entry),
             folder == QLatin1String("-") ? std::nullopt : std::optional(folder));
}

void TestMainWindowState::tabTitlesAndFolders()
{
    WindowStateFixture f;
    f.registerWork();
    // A fresh tab is empty: title, terminal key and drop folder are all absent, and its help text
    // is an empty string.
    const BrowserTab empty = f.active();
    QCOMPARE(f.state.tabTitle(empty), std::nullopt);
    QCOMPARE(MainWindowState::tabHelp(empty), QString());
    QCOMPARE(f.state.terminalKey(empty), std::nullopt);
    QCOMPARE(f.state.dropFolder(empty), std::nullopt);

    f.state.showFolder(f.work);
    // At a registered top folder, both the tab and the window use its display name.
    QCOMPARE(f.state.tabTitle(f.active()), std::optional(QStringLiteral("仕事")));
    QCOMPARE(f.state.windowTitle(), std::optional(QStringLiteral("仕事")));
    // Below the root the formatter names the tab, and drops go to the folder shown, deep.
    f.tabs.setCurrentPath(f.deep, f.active().id);
    QCOMPARE(f.state.tabTitle(f.active()), std::optional(QStringLiteral("«deep»")));
    QCOMPARE(f.state.dropFolder(f.active()), std::optional(f.deep));
    // The terminal key follows the terminal path, not the folder shown in the list.
    f.tabs.setActiveTerminalPath(f.other);
    QCOMPARE(f.state.terminalKey(f.active()), std::optional(f.other));

    // The window is titled after the folder shown, not after the root above it.
    QCOMPARE(f.state.windowTitle(), std::optional(QStringLiteral("«deep»")));

    // A tab on an unregistered folder is named after it, and after the folder it moves to.
    f.tabs.openTab(f.other);
    // A tab on an unregistered folder is titled with the plain folder name and has the full path
    // as help. After it moves, the formatter names it.
    QCOMPARE(f.state.tabTitle(f.active()), std::optional(QStringLiteral("other")));
    QCOMPARE(MainWindowState::tabHelp(f.active()), f.other);
    QCOMPARE(f.state.windowTitle(), std::optional(QStringLiteral("other")));
    f.tabs.setCurrentPath(f.deep, f.active().id);
    QCOMPARE(f.state.tabTitle(f.active()), std::optional(QStringLiteral("«deep»")));
    QCOMPARE(f.state.windowTitle(), std::optional(QStringLiteral("«deep»")));

    // A duplicate finder and a size analysis of the same folder each say their kind.
    const QUuid workId = f.folders.folders.first().id;
    // newTab's two optional trailing folders select a duplicate finder or a size analysis. Each
    // title prefixes the root's display name with its kind.
    f.tabs.newTab(workId, f.work, f.work, std::nullopt);
    QCOMPARE(f.state.tabTitle(f.active()), std::optional(QStringLiteral("Duplicates: 仕事")));
    f.tabs.newTab(workId, f.work, std::nullopt, f.work);
    QCOMPARE(f.state.tabTitle(f.active()), std::optional(QStringLiteral("Storage: 仕事")));

    // A tab with only a root id and no current path shows the root's own folder, and drops and the
    // terminal key fall back to it.
    BrowserTab atRoot;
    atRoot.rootId = f.folders.folders.first().id;
    QCOMPARE(f.state.shownFolder(atRoot), std::optional(f.work));
    QCOMPARE(f.state.dropFolder(atRoot), std::optional(f.work));
    QCOMPARE(f.state.terminalKey(atRoot), std::optional(f.work));
}

using Setup = std::function<void(WindowStateFixture &)>;

void TestMainWindowState::toolbarActsOnlyOnAShownFolder_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<App::ToolbarState>("expected");
    // Back, forward, up, reveal.
    QTest::newRow("empty tab") << Setup([](WindowStateFixture &) {}) << App::ToolbarState{};
    // A folder is shown first, but clearing the active tab id leaves every toolbar button off.
    QTest::newRow("no active tab") << Setup([](WindowStateFixture &f) {
        f.state.showFolder(f.work);
        f.tabs.setActiveTabId(std::nullopt);
    }) << App::ToolbarState{};
    // A root id missing from the registered folders offers nothing, even with a current path, and
    // in the next row even with history.
    QTest::newRow("restored tab whose root is unknown") << Setup([](WindowStateFixture &f) {
        f.tabs.setActiveLocation(QUuid::createUuid(), f.docs);
    }) << App::ToolbarState{};
    QTest::newRow("unknown root with a history") << Setup([](WindowStateFixture &f) {
        f.tabs.setActiveLocation(QUuid::createUuid(), f.docs);
        f.tabs.recordVisit(f.work, f.docs, f.active().id);
    }) << App::ToolbarState{};
    // Work has a parent, so Up and Reveal are on; with no visits, Back and Forward are off.
    QTest::newRow("registered root at its own folder") << Setup([](WindowStateFixture &f) {
        f.tabs.setActiveLocation(f.folders.folders.first().id, std::nullopt);
    }) << App::ToolbarState{false, false, true, true};
    // Recording the visit from Work to deep and then moving there enables Back but not Forward.
    QTest::newRow("registered root after a visit") << Setup([](WindowStateFixture &f) {
        f.state.showFolder(f.work);
        f.tabs.recordVisit(f.work, f.deep, f.active().id);
        f.tabs.setCurrentPath(f.deep, f.active().id);
    }) << App::ToolbarState{true, false, true, true};
    // The file system root has no parent, so Up is off while Reveal stays on.
    QTest::newRow("temporary root at the file system root")
        << Setup([](WindowStateFixture &f) { f.state.showFolder(QStringLiteral("/")); })
        << App::ToolbarState{false, false, false, true};
}

void TestMainWindowState::toolbarActsOnlyOnAShownFolder()
{
    QFETCH(Setup, setup);
    QFETCH(App::ToolbarState, expected);
    // Every row starts with Work registered, then applies its own setup.
    WindowStateFixture f;
    f.registerWork();
    setup(f);
    const App::ToolbarState state = f.state.toolbarState();
    QCOMPARE(state.canGoBack, expected.canGoBack);
    QCOMPARE(state.canGoForward, expected.canGoForward);
    QCOMPARE(state.canGoUp, expected.canGoUp);
    QCOMPARE(state.canReveal, expected.canReveal);
    // Reveal shows the same folder the toolbar offers, and drops go there too.
    const App::BrowserTab *active = f.tabs.activeTab();
    // With no active tab, nothing counts as shown, which matches Reveal being off.
    const auto shown = active ? f.state.shownFolder(*active) : std::nullopt;
    QCOMPARE(shown.has_value(), expected.canReveal);
    if (active)
        QCOMPARE(f.state.dropFolder(*active), shown);
}

void TestMainWindowState::closingTheLastTabClosesTheWindow()
{
    WindowStateFixture f;
    // Closing the only tab asks for the window to close but leaves that tab in the model, so the
    // count stays one.
    QCOMPARE(f.state.closeActiveTab(), MainWindowState::CloseOutcome::CloseWindow);
    QCOMPARE(f.tabs.tabs().size(), 1);
    f.tabs.newTab();
    // With a second tab present, closing is an ordinary close.
    QCOMPARE(f.state.closeActiveTab(), MainWindowState::CloseOutcome::Closed);
    f.tabs.setActiveTabId(std::nullopt);
    // With no active tab, there is nothing to close.
    QCOMPARE(f.state.closeActiveTab(), MainWindowState::CloseOutcome::Nothing);
}

void TestMainWindowState::removedRootsEmptyTabs()
{
    WindowStateFixture f;
    f.registerWork();
    f.state.showFolder(f.work);
    // Clearing the list alone does not touch the tabs; registeredFoldersChanged must follow to
    // drop the vanished root.
    f.folders.folders.clear();
    f.state.registeredFoldersChanged();
    QVERIFY(!f.active().hasRoot());
    QCOMPARE(f.state.tabTitle(f.active()), std::nullopt);
}

void TestMainWindowState::toggles()
{
    using App::ColumnVisibility;
    // Automatic and All both toggle to DetailOnly, and DetailOnly toggles to All, so the first
    // toggle leaves Automatic and no toggle returns to it.
    QCOMPARE(App::toggledSidebar(ColumnVisibility::Automatic), ColumnVisibility::DetailOnly);
    QCOMPARE(App::toggledSidebar(ColumnVisibility::DetailOnly), ColumnVisibility::All);
    QCOMPARE(App::toggledSidebar(ColumnVisibility::All), ColumnVisibility::DetailOnly);

    using App::RecentFilesState;
    // By position, in all three cases the first flag ends on, the second flips, and the third is
    // cleared.
    QCOMPARE(App::toggledRecentFiles({false, false, true}), (RecentFilesState{true, true, false}));
    QCOMPARE(App::toggledRecentFiles({true, true, true}), (RecentFilesState{true, false, false}));
    QCOMPARE(App::toggledRecentFiles({true, false, false}), (RecentFilesState{true, true, false}));
}

VEL_TEST_MAIN(TestMainWindowState)
#include "test_main_window_state.moc"
