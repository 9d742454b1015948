// The saved tabs of several windows: each window open at quitting comes back with its
// own tabs, in the order they were opened; one closed before does not; the first
// window's tabs stay readable where one window's tabs always were.
#include "app/saved_windows.h"

#include "app/browser_tabs_model.h"
#include "core/user_defaults.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

using App::BrowserTabsModel;
using App::SavedWindows;

namespace {

const QString windowsValueKey = QStringLiteral("browserTabs");

struct WindowsFixture : TestSupport::TempSettings
{
    QString folder(const QString &name) { return tree.folder(name); }

    // The folders of the tabs of each window that comes back at the next start.
    QList<QStringList> restart()
    {
        SavedWindows windows(defaults);
        App::FolderAnswers answers;
        for (const QString &path : windows.savedPaths())
            answers.insert(path, QFileInfo(path).isDir());
        windows.rebuild(answers);
        QList<QStringList> shown;
        while (windows.hasWindowToRestore()) {
            BrowserTabsModel model(windows, BrowserTabsModel::Restore::SavedTabs);
            QStringList folders;
            for (const auto &tab : model.tabs())
                folders.append(tab.currentPath.value_or(QString()));
            shown.append(folders);
        }
        return shown;
    }
};

} // namespace

class TestSavedWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyWindowComesBackInOrder();
    void aWindowClosedBeforeQuittingStaysClosed();
    void theFirstWindowIsWhereOneWindowsTabsWere();
    void aWindowWithoutTabsLeftStaysAway();
};

void TestSavedWindows::everyWindowComesBackInOrder()
{
    WindowsFixture f;
    {
        SavedWindows windows(f.defaults);
        BrowserTabsModel first(windows, BrowserTabsModel::Restore::SavedTabs);
        BrowserTabsModel second(windows, BrowserTabsModel::Restore::SavedTabs);
        BrowserTabsModel third(windows, BrowserTabsModel::Restore::SavedTabs);
        first.showUnregisteredFolder(f.folder(QStringLiteral("a")));
        first.newTab();
        first.showUnregisteredFolder(f.folder(QStringLiteral("b")));
        third.showUnregisteredFolder(f.folder(QStringLiteral("c")));
        second.showUnregisteredFolder(f.folder(QStringLiteral("d")));
    }
    const QList<QStringList> expected{
        {f.folder(QStringLiteral("a")), f.folder(QStringLiteral("b"))},
        {f.folder(QStringLiteral("d"))},
        {f.folder(QStringLiteral("c"))}};
    QCOMPARE(f.restart(), expected);
    // Restored windows save at once: the same windows come back again.
    QCOMPARE(f.restart(), expected);
}

void TestSavedWindows::aWindowClosedBeforeQuittingStaysClosed()
{
    WindowsFixture f;
    {
        SavedWindows windows(f.defaults);
        BrowserTabsModel first(windows, BrowserTabsModel::Restore::SavedTabs);
        auto second =
            std::make_unique<BrowserTabsModel>(windows, BrowserTabsModel::Restore::SavedTabs);
        BrowserTabsModel third(windows, BrowserTabsModel::Restore::SavedTabs);
        first.showUnregisteredFolder(f.folder(QStringLiteral("a")));
        second->showUnregisteredFolder(f.folder(QStringLiteral("b")));
        third.showUnregisteredFolder(f.folder(QStringLiteral("c")));
        second->stopSaving();
        windows.close(*second->savedPlace());
        second.reset();
    }
    QCOMPARE(f.restart(), (QList<QStringList>{{f.folder(QStringLiteral("a"))},
                                              {f.folder(QStringLiteral("c"))}}));
}

// A reader of one window's tabs finds the first window's there, the others beside them.
void TestSavedWindows::theFirstWindowIsWhereOneWindowsTabsWere()
{
    WindowsFixture f;
    {
        SavedWindows windows(f.defaults);
        BrowserTabsModel first(windows, BrowserTabsModel::Restore::SavedTabs);
        BrowserTabsModel second(windows, BrowserTabsModel::Restore::SavedTabs);
        first.showUnregisteredFolder(f.folder(QStringLiteral("a")));
        second.showUnregisteredFolder(f.folder(QStringLiteral("b")));
    }
    const QJsonObject stored = QJsonDocument::fromJson(f.defaults.data(windowsValueKey)).object();
    QCOMPARE(stored.value(QStringLiteral("furtherWindows")).toArray().size(), 1);
    BrowserTabsModel alone(f.defaults);
    QCOMPARE(alone.tabs().size(), 1);
    QCOMPARE(alone.tabs().first().currentPath, std::optional(f.folder(QStringLiteral("a"))));
}

// A further window whose folders are all gone does not come back as an empty window;
// a further window stored in a form that cannot be read costs the others nothing.
void TestSavedWindows::aWindowWithoutTabsLeftStaysAway()
{
    WindowsFixture f;
    const QString gone = f.folder(QStringLiteral("gone"));
    {
        SavedWindows windows(f.defaults);
        BrowserTabsModel first(windows, BrowserTabsModel::Restore::SavedTabs);
        BrowserTabsModel second(windows, BrowserTabsModel::Restore::SavedTabs);
        BrowserTabsModel third(windows, BrowserTabsModel::Restore::SavedTabs);
        first.showUnregisteredFolder(f.folder(QStringLiteral("a")));
        second.showUnregisteredFolder(gone);
        third.showUnregisteredFolder(f.folder(QStringLiteral("c")));
    }
    QVERIFY(QDir(gone).removeRecursively());
    QJsonObject stored = QJsonDocument::fromJson(f.defaults.data(windowsValueKey)).object();
    QJsonArray further = stored.value(QStringLiteral("furtherWindows")).toArray();
    further.append(QStringLiteral("not a window"));
    stored.insert(QStringLiteral("furtherWindows"), further);
    f.defaults.setValue(windowsValueKey, QJsonDocument(stored).toJson(QJsonDocument::Compact));
    QCOMPARE(f.restart(), (QList<QStringList>{{f.folder(QStringLiteral("a"))},
                                              {f.folder(QStringLiteral("c"))}}));
}

VEL_TEST_MAIN_CORE(TestSavedWindows)
#include "test_saved_windows.moc"
