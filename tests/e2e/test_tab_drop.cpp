// Files dragged over the tab strip of an assembled window.
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

class TestTabDrop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restingOnATabSelectsItAndLeavingReturns();
    void droppingMovesIntoTheTabsFolderAndReportsACopy();

private:
    // Members are destroyed in reverse order, so the window goes before the fixture that owns its
    // folders and store.
    struct Setup
    {
        WindowFixture fixture;
        std::unique_ptr<MainWindow> window;
        QString work;
        QString photos;
        QWidget *strip = nullptr;
    };
    static std::unique_ptr<Setup> windowWithTwoFolderTabs();
    static QPoint tabCentre(const Setup &s, int index);
};

// Registers the work and photos folders, opens a second tab on photos and makes the first tab
// active. It returns null if the window is not exposed within the hang guard or the strip is
// missing or hidden, so callers fail at QVERIFY(s).
std::unique_ptr<TestTabDrop::Setup> TestTabDrop::windowWithTwoFolderTabs()
{
    auto s = std::make_unique<Setup>();
    s->work = s->fixture.tree.folder(QStringLiteral("work"));
    s->photos = s->fixture.tree.folder(QStringLiteral("photos"));
    s->fixture.store->addDirectory(s->work);
    s->fixture.store->addDirectory(s->photos);
    s->window = s->fixture.makeWindow();
    s->window->show();
    if (!QTest::qWaitForWindowExposed(s->window.get(), TestSupport::hangGuardMs))
        return nullptr;
    App::BrowserTabsModel &tabs = s->window->tabs()->model();
    tabs.newTab();
    tabs.showRegisteredFolder(*s->fixture.store->directoryForPath(s->photos));
    // Tab 0 is made active, so a drag resting on tab 1 has a tab to switch to and one to return
    // to.
    tabs.setActiveTabId(tabs.tabs().first().id);
    s->strip = s->window->findChild<QWidget *>(QStringLiteral("tabStrip"));
    return s->strip && s->strip->isVisible() ? std::move(s) : nullptr;
}

// The strip shares its width between two tabs and the New Tab button.
QPoint TestTabDrop::tabCentre(const Setup &s, int index)
{
    // With a strip 436 pixels wide, each tab gets (436 - 10 - 26) / 2 = 200. Tab 1's centre is
    // then x = 5 + 200 + 100 = 305 in strip coordinates, and that point is mapped into the window.
    const int each = (s.strip->width() - 10 - 26) / 2;
    return s.strip->mapTo(s.window.get(),
                          QPoint(5 + each * index + each / 2, s.strip->height() / 2));
}

void TestTabDrop::restingOnATabSelectsItAndLeavingReturns()
{
    auto s = windowWithTwoFolderTabs();
    QVERIFY(s);
    App::BrowserTabsModel &tabs = s->window->tabs()->model();
    const QUuid first = tabs.tabs().at(0).id;
    const QUuid second = tabs.tabs().at(1).id;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(s->fixture.tree.file(QStringLiteral("a.txt"), "a"))});
    QDragEnterEvent enter(tabCentre(*s, 1), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          {});
    // The event is sent to the window handle, so Qt delivers it to whichever widget lies under the
    // point, as it would for a real drag.
    QCoreApplication::sendEvent(s->window->windowHandle(), &enter);
    QVERIFY(enter.isAccepted());
    // The strip's timer wakes when the half second is up.
    s->fixture.clock.advance(std::chrono::milliseconds(500));
    // The switch to tab 1 comes from the fixture's clock moving forward, not from real time
    // passing.
    VEL_TRY_COMPARE(tabs.activeTabId(), second);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(s->window->windowHandle(), &leave);
    // Sixty milliseconds after the drag leaves, the first tab is active again.
    s->fixture.clock.advance(std::chrono::milliseconds(60));
    VEL_TRY_COMPARE(tabs.activeTabId(), first);
}

void TestTabDrop::droppingMovesIntoTheTabsFolderAndReportsACopy()
{
    auto s = windowWithTwoFolderTabs();
    QVERIFY(s);
    const QString file = s->fixture.tree.file(QStringLiteral("elsewhere/report.pdf"), "new");
    // A file with the same name already in photos makes the dropped file arrive as "report 2.pdf"
    // and leaves the old one untouched.
    s->fixture.tree.file(QStringLiteral("photos/report.pdf"), "old");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(tabCentre(*s, 1), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          {});
    QCoreApplication::sendEvent(s->window->windowHandle(), &enter);
    QDropEvent drop(tabCentre(*s, 1), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    // Acceptance is cleared first, so the check below passes only if the window itself accepts the
    // drop.
    drop.setAccepted(false);
    QCoreApplication::sendEvent(s->window->windowHandle(), &drop);
    QVERIFY(drop.isAccepted());
    // The source must not delete its original: the move already happened here.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    VEL_TRY_COMPARE(s->fixture.tree.read(QStringLiteral("photos/report 2.pdf")), QByteArray("new"));
    QCOMPARE(s->fixture.tree.read(QStringLiteral("photos/report.pdf")), QByteArray("old"));
    // The source is gone, which shows the file was moved, not copied.
    QVERIFY(!s->fixture.tree.exists(QStringLiteral("elsewhere/report.pdf")));
    // The window stays on (or returns to) the tab of before the drag.
    App::BrowserTabsModel &tabs = s->window->tabs()->model();
    QCOMPARE(tabs.activeTabId(), tabs.tabs().at(0).id);
}

VEL_TEST_MAIN(TestTabDrop)
#include "test_tab_drop.moc"
