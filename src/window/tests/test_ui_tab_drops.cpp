// Files dragged over the tab strip, driven by a clock the test moves.
#include "../src/ui/tab_drops.h"

#include "app/browser_tabs_model.h"
#include "testsupport/fake_clock.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using Window::Ui::TabDrops;
using namespace std::chrono_literals;

namespace {

// Three tabs: two showing folders, the active first one and an empty third.
struct DropFixture
{
    TestSupport::TempSettings settings;
    TestSupport::TempTree &tree = settings.tree;
    TestSupport::FakeClock clock;
    // With Restore::Nothing, the model starts from one fresh tab, so the calls below leave exactly
    // three tabs: "a", "b" and an empty one.
    App::BrowserTabsModel tabs{settings.defaults, App::BrowserTabsModel::Restore::Nothing};
    // Each drop handed to the move callback, paired with the folder it goes to, so the tests can
    // check what was carried out.
    QList<QPair<Core::FolderDrop, QString>> moves;
    std::unique_ptr<TabDrops> drops;
    QUuid first, second, empty;

    DropFixture()
    {
        tabs.showUnregisteredFolder(tree.folder(QStringLiteral("a")));
        tabs.newTab();
        tabs.showUnregisteredFolder(tree.folder(QStringLiteral("b")));
        tabs.newTab();
        first = tabs.tabs().at(0).id;
        second = tabs.tabs().at(1).id;
        empty = tabs.tabs().at(2).id;
        // Making the first tab active before TabDrops is built is what makes it the tab the window
        // returns to once a drag is over.
        tabs.setActiveTabId(first);
        drops = std::make_unique<TabDrops>(
            tabs,
            [](const App::BrowserTab &tab) {
                // A tab without a temporary root gives no folder; the empty third tab therefore
                // has nowhere to drop.
                return tab.temporaryRoot ? std::optional(tab.temporaryRoot->path) : std::nullopt;
            },
            [this](const Core::FolderDrop &drop, const QString &folder) {
                moves.append({drop, folder});
            },
            [this] { return clock.now(); },
            // Every file goes, as the drop planner answers at once.
            [](const Core::DraggedFiles &files, const QString &, Qt::DropActions, std::stop_token) {
                // The third field of the answer is what the move callback receives as perform, so
                // the tests can tell it apart from the action reported back to the drag.
                return Core::FolderDrop{files.paths, Qt::MoveAction, Qt::MoveAction};
            },
            [](QObject *, const std::function<void()> &work, const std::function<void()> &done) {
                // Running both parts at once, on the caller's thread, makes every drop finish
                // inside the call to drop().
                work();
                done();
            });
    }
    // Timed steps only fire in runDue(), so moving the clock alone would change nothing.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        drops->runDue();
    }
};

} // namespace

class TestUiTabDrops : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restingHalfASecondSelectsTheTab();
    void leavingTheStripReturnsToTheTabOfBeforeTheDrag();
    void anOriginClosedDuringTheDragIsForgotten();
    void dropCarriesOutItsAnswerReportsACopyAndReturns();
    void anEmptyTabRefusesTheDrop();
};

void TestUiTabDrops::restingHalfASecondSelectsTheTab()
{
    DropFixture f;
    QSignalSpy changed(f.drops.get(), &TabDrops::changed);
    f.drops->dragEntered(f.second);
    QCOMPARE(f.drops->dropTarget(), std::optional(f.second));
    QCOMPARE(changed.size(), 1);
    // At 499 ms the switch is not yet due; the added 1 ms reaches the 500 ms rest that selects the
    // tab.
    f.advance(499ms);
    QCOMPARE(f.tabs.activeTabId(), std::optional(f.first));
    f.advance(1ms);
    QCOMPARE(f.tabs.activeTabId(), std::optional(f.second));
}

void TestUiTabDrops::leavingTheStripReturnsToTheTabOfBeforeTheDrag()
{
    DropFixture f;
    f.drops->dragEntered(f.second);
    f.advance(500ms);
    QCOMPARE(f.tabs.activeTabId(), std::optional(f.second));
    // Leaving clears the mark at once, but the return to the first tab waits 60 ms: 59 ms still
    // shows the second.
    f.drops->dragLeft(f.second);
    QCOMPARE(f.drops->dropTarget(), std::nullopt);
    f.advance(59ms);
    QCOMPARE(f.tabs.activeTabId(), std::optional(f.second));
    f.advance(1ms);
    QCOMPARE(f.tabs.activeTabId(), std::optional(f.first));
}

void TestUiTabDrops::anOriginClosedDuringTheDragIsForgotten()
{
    DropFixture f;
    f.drops->dragEntered(f.second);
    f.advance(500ms);
    // The first tab is closed while the drag rests on the second, so no tab is left to return to.
    QVERIFY(f.tabs.closeTab(f.first));
    f.drops->dragLeft(f.second);
    f.advance(60ms);
    // The full 60 ms pass and the window stays on the second tab.
    QCOMPARE(f.tabs.activeTabId(), std::optional(f.second));
}

void TestUiTabDrops::dropCarriesOutItsAnswerReportsACopyAndReturns()
{
    DropFixture f;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/one")),
                  QUrl::fromLocalFile(QStringLiteral("/y/two")),
                  QUrl::fromLocalFile(QStringLiteral("/y/three"))});
    // The strip has to accept the dragged files before a tab can answer for them.
    QVERIFY(f.drops->dragEnteredStrip(&mime));
    f.drops->dragEntered(f.second);
    f.advance(500ms);
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    // The planner performs a move, yet a copy is what the drag is told, and drop() returns the
    // same.
    QCOMPARE(f.drops->answer(f.second, allowed), std::optional(Qt::CopyAction));
    QCOMPARE(f.drops->drop(f.second, allowed), Qt::CopyAction);
    QCOMPARE(f.moves.size(), 1);
    QCOMPARE(f.moves.first().first.carried,
             (QStringList{QStringLiteral("/x/one"), QStringLiteral("/y/two"),
                          QStringLiteral("/y/three")}));
    QCOMPARE(f.moves.first().first.perform, Qt::MoveAction);
    // The target is the second tab's folder, from the fixture's folder lookup.
    QCOMPARE(f.moves.first().second, f.tree.path(QStringLiteral("b")));
    // After the drop the window is back on the tab of before the drag, at once.
    QCOMPARE(f.tabs.activeTabId(), std::optional(f.first));
    QCOMPARE(f.drops->dropTarget(), std::nullopt);
}

void TestUiTabDrops::anEmptyTabRefusesTheDrop()
{
    DropFixture f;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/one"))});
    QVERIFY(f.drops->dragEnteredStrip(&mime));
    f.drops->dragEntered(f.empty);
    // Having no folder, the empty tab ignores the drop, and nothing reaches the move callback.
    QCOMPARE(f.drops->answer(f.empty, Qt::CopyAction | Qt::MoveAction),
             std::optional(Qt::IgnoreAction));
    QCOMPARE(f.drops->drop(f.empty, Qt::CopyAction | Qt::MoveAction), Qt::IgnoreAction);
    QVERIFY(f.moves.isEmpty());
    // The refused drop leaves the mark to the end of the drag.
    QCOMPARE(f.drops->dropTarget(), std::optional(f.empty));
}

VEL_TEST_MAIN(TestUiTabDrops)
#include "test_ui_tab_drops.moc"
