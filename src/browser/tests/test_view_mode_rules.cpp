// The decisions behind the view modes, the gallery and the icon grid's columns.

#include "browser/view_mode_rules.h"
#include "browser_fixture.h"
#include "core/byte_count.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>

using namespace BrowserTest;
using namespace Qt::StringLiterals;

class TestViewModeRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contentMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<Core::ViewMode>("shown");
        QTest::newRow("icon") << u"icon"_s << false << Core::ViewMode::Icon;
        QTest::newRow("gallery") << u"gallery"_s << false << Core::ViewMode::Gallery;
        QTest::newRow("column") << u"column"_s << false << Core::ViewMode::Column;
        QTest::newRow("capitalised names no mode") << u"Icon"_s << false << Core::ViewMode::List;
        QTest::newRow("empty names no mode") << QString() << false << Core::ViewMode::List;
        QTest::newRow("a search shows the list") << u"gallery"_s << true << Core::ViewMode::List;
    }
    void contentMode()
    {
        QFETCH(QString, stored);
        QFETCH(bool, searching);
        QFETCH(Core::ViewMode, shown);
        QCOMPARE(Browser::contentViewMode(stored, searching), shown);
    }

    void browserFollowsTheStoredMode()
    {
        Fixture f;
        auto view = f.browser(u"/a"_s, u"/a"_s);
        QCOMPARE(view->viewMode(), Core::ViewMode::List);
        QSignalSpy changed(view.get(), &Browser::FileBrowserView::viewModeChanged);
        QSignalSpy focus(view.get(), &Browser::FileBrowserView::focusFileListRequested);
        f.settings.defaults.setValue(u"viewMode"_s, u"gallery"_s);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(focus.size(), 1);
        QCOMPARE(view->contentViewMode(), Core::ViewMode::Gallery);
    }

    void galleryFocusFollowsSelectionInDisplayOrder()
    {
        const QList<Core::FileItem> shown{item(u"/a/1"_s), item(u"/a/2"_s), item(u"/a/3"_s)};
        QCOMPARE(Browser::galleryFocus(shown, {})->id(), u"/a/1"_s);
        QCOMPARE(Browser::galleryFocus(shown, {u"/a/3"_s, u"/a/2"_s})->id(), u"/a/2"_s);
        // A selected item that is no longer displayed leaves the first in focus.
        QCOMPARE(Browser::galleryFocus(shown, {u"/a/gone"_s})->id(), u"/a/1"_s);
        QVERIFY(!Browser::galleryFocus({}, {u"/a/1"_s}));
    }

    void galleryFacts_data()
    {
        QTest::addColumn<Core::FileItem>("file");
        QTest::addColumn<std::optional<QString>>("pixels");
        QTest::addColumn<QString>("facts");
        Core::FileItem::Fields photo;
        photo.path = u"/a/p.png"_s;
        photo.kind = u"PNG image"_s;
        photo.size = 2048;
        QTest::newRow("folder without kind")
            << item(u"/a/f"_s, true) << std::optional<QString>() << u"--  --"_s;
        QTest::newRow("picture with its pixel size")
            << Core::FileItem(photo) << std::optional(u"4 × 3 px"_s)
            << u"PNG image  "_s + Core::formatByteCount(2048) + u"  4 × 3 px"_s;
    }
    void galleryFacts()
    {
        QFETCH(Core::FileItem, file);
        QFETCH(std::optional<QString>, pixels);
        QFETCH(QString, facts);
        QCOMPARE(Browser::galleryFacts(file, pixels), facts);
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("cell");
        QTest::newRow("narrower than one cell") << 60 << 1 << 108;
        QTest::newRow("exactly one") << 108 << 1 << 108;
        QTest::newRow("one widened cell") << 221 << 1 << 221;
        QTest::newRow("two just fit") << 222 << 2 << 108;
        QTest::newRow("two widened cells") << 300 << 2 << 147;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, cell);
        QCOMPARE(Browser::gridColumns(width, 108, 6), (Browser::GridColumns{count, cell}));
    }
};

VEL_TEST_MAIN_CORE(TestViewModeRules)
#include "test_view_mode_rules.moc"
