/*
 * Checks how BrowserTabsModel keeps its tabs as one JSON value under "browserTabs" in the
 * settings. The model writes that value after each change and reads it back when it is built.
 * While reading, it drops or trims tabs whose folders are gone, clamps the active index, and
 * writes the result back at once. A value that cannot be read as a whole gives one empty tab. The
 * fixture writes and reads the value through encodeSavedTabs and decodeSavedTabs, without a model,
 * so each test can set up a stored state or inspect the one a model left.
 */
#include "app/saved_tabs.h"

#include "app/browser_tabs_model.h"
#include "core/user_defaults.h"
#include "core/uuid_text.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QJsonDocument>
#include <QJsonObject>

using App::BrowserTabsModel;
using App::SavedTab;
using App::SavedTabsState;

namespace {

// Must match the key the model uses, because the tests read and write the value directly.
const QString tabsKey = QStringLiteral("browserTabs");

struct SavedTabsFixture : TestSupport::TempSettings
{

    // Creates a real directory in the temporary tree, so restoring finds it present.
    QString folder(const char *name) { return tree.folder(QString::fromLatin1(name)); }
    void store(const SavedTabsState &state)
    {
        defaults.setValue(tabsKey, App::encodeSavedTabs(state));
    }
    // Dereferences the decode result, so it may only be called once a value that decodes is
    // stored.
    SavedTabsState stored() const { return *App::decodeSavedTabs(defaults.data(tabsKey)); }
};

// Arguments follow SavedTab's field order: root id, root path, current path, terminal path.
SavedTab tabAt(std::optional<QUuid> root, std::optional<QString> rootPath,
               std::optional<QString> current, std::optional<QString> terminal = {})
{
    return SavedTab{root, rootPath, current, terminal};
}

} // namespace

class TestSavedTabs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writtenFormHasOnlyPresentKeys();
    void stateSurvivesARestart();
    void restoringChecksEachFolder();
    void activeIndexIsClampedAfterDrops_data();
    void activeIndexIsClampedAfterDrops();
    void malformedValueLosesEverything_data();
    void malformedValueLosesEverything();
    void furtherWindowsLeaveTheSavedTabsAlone();
    void windowLayoutIsKeptWithTheTabs();
    void aLayoutThatCannotBeReadKeepsTheTabs_data();
    void aLayoutThatCannotBeReadKeepsTheTabs();
};

void TestSavedTabs::writtenFormHasOnlyPresentKeys()
{
    SavedTabsFixture f;
    BrowserTabsModel model(f.defaults);
    const QUuid root = QUuid::createUuid();
    model.setActiveLocation(root, QStringLiteral("/w"));
    model.newTab();
    // QJsonObject sorts its keys, which is why the keys compared below are in alphabetical order
    // rather than the order they were written.
    const QJsonObject json = QJsonDocument::fromJson(f.defaults.data(tabsKey)).object();
    QCOMPARE(json.value(QLatin1String("activeIndex")).toInt(), 1);
    const auto tabs = json.value(QLatin1String("tabs")).toArray();
    QCOMPARE(tabs.size(), 2);
    // Fields that are unset are left out rather than written as null. A tab with no root becomes
    // an empty object.
    QCOMPARE(tabs[0].toObject().keys(),
             (QStringList{QStringLiteral("currentPath"), QStringLiteral("rootID")}));
    QCOMPARE(tabs[0].toObject().value(QLatin1String("rootID")).toString(), Core::uuidText(root));
    QVERIFY(tabs[1].toObject().isEmpty());
    // The value is written in compact form, with no line breaks.
    QVERIFY(!f.defaults.data(tabsKey).contains('\n'));
}

void TestSavedTabs::stateSurvivesARestart()
{
    SavedTabsFixture f;
    const QString a = f.folder("a");
    const QString b = f.folder("b");
    const QUuid root = QUuid::createUuid();
    {
        BrowserTabsModel model(f.defaults);
        model.setActiveLocation(root, a);
        // Opens a second tab whose temporary root is b. The later calls act on this tab while it
        // is active.
        model.openTab(b);
        model.setActiveTerminalPath(a);
        model.newTab(std::nullopt, std::nullopt, b); // a scope alone makes an empty tab
        // Makes the middle tab active, so an index of 1, not the last tab, must come back.
        model.setActiveTabId(model.tabs().at(1).id);
    }
    BrowserTabsModel restored(f.defaults);
    const auto &tabs = restored.tabs();
    QCOMPARE(tabs.size(), 3);
    QCOMPARE(restored.activeIndex(), std::optional<qsizetype>(1));
    QCOMPARE(tabs[0].rootId, std::optional<QUuid>(root));
    QCOMPARE(tabs[0].currentPath, std::optional<QString>(a));
    QCOMPARE(tabs[1].temporaryRoot->path, b);
    QCOMPARE(tabs[1].terminalPath, std::optional<QString>(a));
    QVERIFY(!tabs[2].hasRoot() && !tabs[2].duplicateScope);
    // Browsing history is not part of the stored state.
    QVERIFY(tabs[1].history.isEmpty());
}

void TestSavedTabs::restoringChecksEachFolder()
{
    SavedTabsFixture f;
    const QString kept = f.folder("kept");
    const QString file = f.tree.file(QStringLiteral("file.txt"), "x");
    const QString gone = f.tree.path(QStringLiteral("gone"));
    const QUuid unknownRoot = QUuid::createUuid();
    // Stored directly, so the model below meets the gone and file paths only while restoring.
    f.store({{
                 tabAt(unknownRoot, std::nullopt, gone),        // root kept, folder dropped
                 tabAt(std::nullopt, gone, kept),               // temporary root gone: dropped
                 tabAt(std::nullopt, kept, std::nullopt, file), // terminal on a file: ignored
                 tabAt(std::nullopt, std::nullopt, kept),       // no root: empty, folder ignored
             },
             0,
             std::nullopt});
    BrowserTabsModel model(f.defaults);
    const auto &tabs = model.tabs();
    // Four tabs were stored. The one whose temporary root is gone is removed, so index 1 now holds
    // the third stored tab.
    QCOMPARE(tabs.size(), 3);
    // A root id is kept even though no known root matches it. Only its missing current folder is
    // cleared.
    QCOMPARE(tabs[0].rootId, std::optional<QUuid>(unknownRoot));
    QVERIFY(!tabs[0].currentPath);
    // With no current path stored, this tab comes back showing its root folder, kept.
    QCOMPARE(tabs[1].currentPath, std::optional<QString>(kept));
    QVERIFY(!tabs[1].terminalPath);
    QVERIFY(!tabs[2].hasRoot() && !tabs[2].currentPath);
    // The restored state is stored at once, without the dropped tab.
    QCOMPARE(f.stored().tabs.size(), 3);
    QCOMPARE(f.stored().tabs[0].rootId, std::optional<QUuid>(unknownRoot));
}

void TestSavedTabs::activeIndexIsClampedAfterDrops_data()
{
    // stored is the index written before restoring. firstIsGone removes the first of three tabs.
    // expected is the active index after restoring.
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("firstIsGone");
    QTest::addColumn<int>("expected");
    QTest::newRow("past the end") << 7 << false << 2;
    QTest::newRow("negative") << -1 << false << 0;
    // After the drop two tabs remain. Index 1 is in range, so it is kept as a number, even though
    // it now points at the tab that was third.
    QTest::newRow("index kept after a drop") << 1 << true << 1;
}

void TestSavedTabs::activeIndexIsClampedAfterDrops()
{
    QFETCH(int, stored);
    QFETCH(bool, firstIsGone);
    QFETCH(int, expected);
    SavedTabsFixture f;
    // path() only names the folder and does not create it, so this tab is dropped while restoring.
    const QString a = firstIsGone ? f.tree.path(QStringLiteral("a")) : f.folder("a");
    const QString b = f.folder("b");
    const QString c = f.folder("c");
    f.store({{tabAt({}, a, {}), tabAt({}, b, {}), tabAt({}, c, {})}, stored, std::nullopt});
    BrowserTabsModel model(f.defaults);
    QCOMPARE(model.activeIndex(), std::optional<qsizetype>(expected));
    // The clamped index is written back too, not only used in memory.
    QCOMPARE(f.stored().activeIndex, expected);
}

void TestSavedTabs::malformedValueLosesEverything_data()
{
    // Each row must fail as a whole, even where part of it could be read.
    QTest::addColumn<QVariant>("value");
    QTest::newRow("root id not a uuid")
        << QVariant(QByteArray(R"({"tabs":[{"rootID":"x","currentPath":"/"}],"activeIndex":0})"));
    QTest::newRow("no active index") << QVariant(QByteArray(R"({"tabs":[{"rootPath":"/"}]})"));
    QTest::newRow("fractional index")
        << QVariant(QByteArray(R"({"tabs":[{"rootPath":"/"}],"activeIndex":0.5})"));
    QTest::newRow("path of wrong type")
        << QVariant(QByteArray(R"({"tabs":[{"rootPath":7}],"activeIndex":0})"));
    QTest::newRow("tab not an object") << QVariant(QByteArray(R"({"tabs":["/"],"activeIndex":0})"));
    QTest::newRow("not json") << QVariant(QByteArray("tabs"));
    // The same JSON stored as text rather than bytes is also refused, because the type of the
    // stored value matters.
    QTest::newRow("text instead of data")
        << QVariant(QStringLiteral(R"({"tabs":[{"rootPath":"/"}],"activeIndex":0})"));
}

void TestSavedTabs::malformedValueLosesEverything()
{
    QFETCH(QVariant, value);
    SavedTabsFixture f;
    f.defaults.setValue(tabsKey, value);
    // The low-level restore gives nothing for each of these values.
    QVERIFY(!App::restoreSavedTabs(f.defaults));
    BrowserTabsModel model(f.defaults);
    // The model falls back to one empty tab and overwrites the bad value with that state.
    QCOMPARE(model.tabs().size(), 1);
    QVERIFY(!model.tabs().first().hasRoot());
    QCOMPARE(f.stored().tabs, QList<SavedTab>{SavedTab{}});
}

void TestSavedTabs::furtherWindowsLeaveTheSavedTabsAlone()
{
    SavedTabsFixture f;
    BrowserTabsModel first(f.defaults);
    first.openTab(f.folder("a"));
    const QByteArray saved = f.defaults.data(tabsKey);
    // A window built with Restore::Nothing starts with one empty tab and writes nothing while it
    // is only being built.
    BrowserTabsModel second(f.defaults, BrowserTabsModel::Restore::Nothing);
    QCOMPARE(second.tabs().size(), 1);
    QCOMPARE(f.defaults.data(tabsKey), saved);
    // Moving or resizing it is no use of its tabs.
    second.setWindowLayout({QByteArray("frame"), 200, 300});
    QCOMPARE(f.defaults.data(tabsKey), saved);
    // Once used, the last window to change writes the value, its layout with it.
    second.newTab();
    // The second window's own two tabs replace the first window's saved tabs, and the layout set
    // earlier is written along with them.
    QCOMPARE(f.stored().tabs.size(), 2);
    QCOMPARE(f.stored().activeIndex, 1);
    QCOMPARE(f.stored().window->sidebarWidth, std::optional(200));
}

// The window's frame and its pane widths are saved with its tabs and come back with
// them; a later change of the layout alone is saved too.
void TestSavedTabs::windowLayoutIsKeptWithTheTabs()
{
    SavedTabsFixture f;
    // Given with an explicit length and holding bytes outside ASCII, so the geometry must survive
    // the JSON round trip as raw bytes.
    const App::SavedWindowLayout layout{QByteArray("\x01\xd9\xd0\xcb frame", 9), 240, 380};
    qsizetype tabs = 0;
    {
        BrowserTabsModel model(f.defaults);
        model.openTab(f.folder("a"));
        model.setWindowLayout(layout);
        QCOMPARE(f.stored().window, std::optional(layout));
        tabs = model.tabs().size();
    }
    BrowserTabsModel restarted(f.defaults);
    QCOMPARE(restarted.windowLayout(), std::optional(layout));
    QCOMPARE(restarted.tabs().size(), tabs);
    // A layout change alone is written here, unlike in the window above that was not yet used. A
    // missing terminal width is stored as missing.
    restarted.setWindowLayout({layout.geometry, 260, std::nullopt});
    QCOMPARE(f.stored().window->sidebarWidth, std::optional(260));
    QCOMPARE(f.stored().window->terminalWidth, std::nullopt);
}

void TestSavedTabs::aLayoutThatCannotBeReadKeepsTheTabs_data()
{
    // window is a fragment spliced into the stored JSON just before its closing brace. An empty
    // fragment means there is no layout key at all.
    QTest::addColumn<QByteArray>("window");
    QTest::addColumn<std::optional<int>>("sidebar");
    QTest::newRow("stored before layouts were") << QByteArray() << std::optional<int>();
    QTest::newRow("not an object") << QByteArray(R"(,"window":5)") << std::optional<int>();
    // One bad width is enough to lose the sidebar width, even though the terminal width next to it
    // is valid.
    QTest::newRow("a width as text")
        << QByteArray(R"(,"window":{"sidebarWidth":"x","terminalWidth":300})")
        << std::optional<int>();
    QTest::newRow("a width of a fraction")
        << QByteArray(R"(,"window":{"sidebarWidth":20.5})") << std::optional<int>();
    QTest::newRow("a good width") << QByteArray(R"(,"window":{"sidebarWidth":250})")
                                  << std::optional<int>(250);
}

void TestSavedTabs::aLayoutThatCannotBeReadKeepsTheTabs()
{
    QFETCH(QByteArray, window);
    QFETCH(std::optional<int>, sidebar);
    SavedTabsFixture f;
    const QString a = f.folder("a");
    // Built by hand because the layouts in the rows are not forms that encodeSavedTabs would
    // write.
    const QByteArray stored = QByteArray(R"({"tabs":[{"rootPath":")") + a.toUtf8() +
                              R"("}],"activeIndex":0)" + window + "}";
    f.defaults.setValue(tabsKey, stored);
    BrowserTabsModel model(f.defaults);
    QCOMPARE(model.tabs().size(), 1);
    QCOMPARE(model.tabs().first().currentPath, std::optional(a));
    // The ternary treats "no layout" and "no sidebar width" the same, so the rows only tell them
    // apart by the tabs surviving.
    QCOMPARE(model.windowLayout() ? model.windowLayout()->sidebarWidth : std::nullopt, sidebar);
}

VEL_TEST_MAIN_CORE(TestSavedTabs)
#include "test_saved_tabs.moc"
