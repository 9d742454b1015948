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
        // Stored names match only in lowercase; any other text, including an empty one, falls back
        // to List.
        QTest::newRow("capitalised names no mode") << u"Icon"_s << false << Core::ViewMode::List;
        QTest::newRow("empty names no mode") << QString() << false << Core::ViewMode::List;
        // Searching shows the list even when the stored mode is gallery.
        QTest::newRow("a search shows the list") << u"gallery"_s << true << Core::ViewMode::List;
    }
    void contentMode()
    {
        QFETCH(QString, stored);
        QFETCH(bool, searching);
        QFETCH(Core::ViewMode, shown);
        QCOMPARE(Browser::contentViewMode(stored, searching), shown);
    }

    void resultFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("shown");
        // A result in the searched folder shows that folder's last name; deeper results add the
        // path below it.
        QTest::newRow("in the searched folder")
            << u"/home/me/docs/a.txt"_s << u"/home/me/docs"_s << u"docs"_s;
        // A trailing slash on the searched folder gives the same result as none.
        QTest::newRow("below it") << u"/home/me/docs/2024/may/a.txt"_s << u"/home/me/docs/"_s
                                  << u"docs/2024/may"_s;
        // Only whole path components count as inside: docs2 lies outside docs, so its full folder
        // path is shown.
        QTest::newRow("a sibling of the same prefix")
            << u"/home/me/docs2/a.txt"_s << u"/home/me/docs"_s << u"/home/me/docs2"_s;
        QTest::newRow("elsewhere") << u"/srv/a.txt"_s << u"/home/me"_s << u"/srv"_s;
        // Searching from /srv gives srv/x, but searching from the root gives the full /srv/x,
        // because the root has no name to start from.
        QTest::newRow("searched from a top folder") << u"/srv/x/a.txt"_s << u"/srv"_s << u"srv/x"_s;
        QTest::newRow("searched from the root") << u"/srv/x/a.txt"_s << u"/"_s << u"/srv/x"_s;
    }
    void resultFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, searched);
        QFETCH(QString, shown);
        QCOMPARE(Browser::resultFolderText(path, searched), shown);
    }

    // The duplicate report fills the list table of its scope folder, in its own order,
    // and the folder's items come back elsewhere in the tab.
    void duplicateResultsAreTheRowsOfTheScopeFolder()
    {
        Fixture f;
        f.settings.defaults.setValue(u"viewMode"_s, u"icon"_s);
        f.disk[u"/a"_s] = {item(u"/a/sub"_s, true)};
        f.disk[u"/a/sub"_s] = {item(u"/a/sub/x"_s)};
        Browser::BrowserContext context = f.tabContext(u"/a"_s, u"/a"_s);
        // A duplicate scope equal to the tab's own folder makes the report replace /a's rows.
        context.duplicateScope = u"/a"_s;
        Browser::FileBrowserView view(context, f.services());
        view.reload(false);
        f.queue.finishAll();
        // /a/z is absent from the disk and /a/sub/b lies below /a, so matching rows can only come
        // from the report.
        const QList<Core::FileItem> report{item(u"/a/z"_s), item(u"/a/sub/b"_s)};
        QSignalSpy changed(&view, &Browser::FileBrowserView::itemsChanged);
        view.setDuplicateResults(report);
        QCOMPARE(changed.size(), 1);
        QVERIFY(view.displayedItems() == report);
        // The report forces the plain list, neither icon mode, which was stored, nor an outline.
        QCOMPARE(view.modes().contentViewMode(), Core::ViewMode::List);
        QVERIFY(!view.modes().showsOutline());

        // Leaving for /a/sub restores the stored icon mode and the real listing.
        view.setCurrentFolder(u"/a/sub"_s);
        f.queue.finishAll();
        QCOMPARE(view.displayedItems().size(), 1);
        QCOMPARE(view.modes().contentViewMode(), Core::ViewMode::Icon);
        view.setCurrentFolder(u"/a"_s);
        // Returning to /a brings the report back without waiting for the queue.
        QVERIFY(view.displayedItems() == report);
    }

    void browserFollowsTheStoredMode()
    {
        Fixture f;
        auto view = f.browser(u"/a"_s, u"/a"_s);
        QCOMPARE(view->modes().viewMode(), Core::ViewMode::List);
        QSignalSpy changed(&view->modes(), &Browser::BrowserModes::viewModeChanged);
        QSignalSpy focus(view.get(), &Browser::FileBrowserView::focusFileListRequested);
        // Writing the settings key alone switches the live browser: one viewModeChanged and one
        // request to focus the file list follow.
        f.settings.defaults.setValue(u"viewMode"_s, u"gallery"_s);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(focus.size(), 1);
        QCOMPARE(view->modes().contentViewMode(), Core::ViewMode::Gallery);
    }

    void galleryFocusFollowsSelection()
    {
        const QList<Core::FileItem> shown{item(u"/a/1"_s), item(u"/a/2"_s), item(u"/a/3"_s)};
        // With nothing selected, the first shown item gets the focus; an empty list gives no focus
        // at all.
        QCOMPARE(Browser::galleryFocus(shown, std::nullopt)->id(), u"/a/1"_s);
        QCOMPARE(Browser::galleryFocus(shown, item(u"/a/2"_s))->id(), u"/a/2"_s);
        QVERIFY(!Browser::galleryFocus({}, std::nullopt));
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
        // A missing kind and a missing size each show as "--", joined by two spaces, and the
        // folder adds no pixel size.
        QTest::newRow("folder without kind")
            << item(u"/a/f"_s, true) << std::optional<QString>() << u"--  --"_s;
        // Fields are joined by two spaces: kind, formatted byte count, then the pixel size when it
        // is known.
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
        // gridColumns(width, 108, 6) fits as many 108-wide cells with 6-pixel gaps as it can,
        // never fewer than one, and spreads the spare width over them. Two cells need 108 + 6 +
        // 108 = 222, and at 300 each widens to (300 − 6) / 2 = 147.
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

    // A name too long for the icon grid's first line breaks where a reader expects:
    // never inside its extension. Ten characters fit a line here.
    void nameBreak_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstLine");
        // photo_copy is ten characters and fits, so the break falls just before the dot.
        QTest::newRow("before the extension") << u"photo_copy.jpg"_s << u"photo_copy"_s;
        // photo_2_copy is twelve characters, so the break falls after the last underscore within
        // the first ten.
        QTest::newRow("stem too long: after an underscore")
            << u"photo_2_copy.jpg"_s << u"photo_2_"_s;
        // The break falls at the space, which stays off the first line.
        QTest::newRow("at a space") << u"my holiday pictures"_s << u"my holiday"_s;
        QTest::newRow("no place to break: as much as fits")
            << u"abcdefghijklmnop"_s << u"abcdefghij"_s;
        // A leading dot starts no extension: the first ten characters ".bash_hist" end their last
        // underscore at ".bash_".
        QTest::newRow("a dot file is no extension") << u".bash_history_old"_s << u".bash_"_s;
        // "abcdefghi" plus the emoji's two code units make eleven, so the break falls before the
        // pair rather than inside it.
        QTest::newRow("a pair of code units stays whole")
            << u"abcdefghi\U0001F600xyz"_s << u"abcdefghi"_s;
    }
    void nameBreak()
    {
        QFETCH(QString, name);
        QFETCH(QString, firstLine);
        // fits counts UTF-16 code units, so the ten-unit limit can fall inside a surrogate pair.
        const auto fits = [](QStringView text) { return text.size() <= 10; };
        QCOMPARE(name.left(Browser::nameBreak(name, fits)), firstLine);
    }

    void rowRanges_data()
    {
        using Ranges = QList<Browser::RowRange>;
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<Ranges>("ranges");
        QTest::newRow("none") << QList<int>{} << Ranges{};
        // A RowRange holds its first and last rows inclusive: {0, 3} covers four rows.
        QTest::newRow("neighbours in any order join") << QList<int>{3, 1, 2, 0} << Ranges{{0, 3}};
        QTest::newRow("gaps split, repeats count once")
            << QList<int>{7, 2, 2, 3, 9, 8} << Ranges{{2, 3}, {7, 9}};
    }
    void rowRanges()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QList<Browser::RowRange>, ranges);
        QCOMPARE(Browser::rowRanges(rows), ranges);
    }

    // Typing picks the first displayed name that begins with everything typed since the
    // last pause, whatever the case.
    void typeAheadStartsOverAfterAPause()
    {
        QList<Core::FileItem> displayed;
        for (const char *path : {"/d/apple", "/d/Banana", "/d/berry", "/d/cherry"})
            displayed.append(item(QString::fromUtf8(path)));
        using namespace std::chrono_literals;
        Browser::TypeAhead typing;
        // A default time point is the zero instant; each key is given as an offset from it, so no
        // real clock is read.
        const Browser::TypeAhead::Clock::time_point start{};
        const auto pick = [&](const char *text, auto at) {
            return Browser::typeAheadMatch(displayed,
                                           typing.type(QString::fromUtf8(text), start + at))
                .value_or(u"none"_s);
        };
        QCOMPARE(pick("b", 0ms), u"/d/Banana"_s);
        QCOMPARE(pick("E", 500ms), u"/d/berry"_s);
        QCOMPARE(pick("x", 900ms), u"none"_s); // "bex" names nothing
        // The gap from 900 to 1900 ms counts as a pause, so "c" starts over; gaps of 500 and 400
        // ms did not.
        QCOMPARE(pick("c", 1900ms), u"/d/cherry"_s);
        QCOMPARE(pick("a", 3000ms), u"/d/apple"_s);
    }

    // A key after a pause that begins no name goes on with the name typed before it:
    // "dup", a pause, "." picks dup.txt, not dup-v2.txt. A key that begins a name of its
    // own starts over; one that goes on with nothing picks nothing.
    void typeAheadGoesOnAfterAPauseWhereItMustToMatch()
    {
        QList<Core::FileItem> displayed;
        for (const char *path : {"/d/dup-v2.txt", "/d/dup.txt", "/d/other.txt", "/d/x.y"})
            displayed.append(item(QString::fromUtf8(path)));
        using namespace std::chrono_literals;
        Browser::TypeAhead typing;
        const Browser::TypeAhead::Clock::time_point start{};
        const auto pick = [&](const char *text, auto at) {
            // typeAheadPick decides after a pause whether a key starts over or goes on, depending
            // on which choice names something.
            return Browser::typeAheadPick(displayed, typing, QString::fromUtf8(text), start + at)
                .value_or(u"none"_s);
        };
        QCOMPARE(pick("d", 0ms), u"/d/dup-v2.txt"_s);
        QCOMPARE(pick("u", 300ms), u"/d/dup-v2.txt"_s);
        QCOMPARE(pick("p", 600ms), u"/d/dup-v2.txt"_s);
        // "." alone begins no name, so after the 1400 ms pause it goes on as "dup.", which picks
        // dup.txt.
        QCOMPARE(pick(".", 2000ms), u"/d/dup.txt"_s);
        QCOMPARE(pick("t", 2300ms), u"/d/dup.txt"_s);   // "dup.t" goes on
        QCOMPARE(pick("o", 4000ms), u"/d/other.txt"_s); // a name of its own
        // After a 2000 ms pause neither "o." nor "." begins a name, so nothing is picked.
        QCOMPARE(pick(".", 6000ms), u"none"_s);         // "o." names nothing, nor "."
        QCOMPARE(pick("x", 8000ms), u"/d/x.y"_s);
    }

    void clickedSelection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("newAnchor");
        // The kinds travel through the data table as ints and are cast back in clickedSelection.
        const int plain = int(Browser::ClickKind::Plain);
        const int toggle = int(Browser::ClickKind::Toggle);
        const int extend = int(Browser::ClickKind::Extend);
        QTest::newRow("plain click selects the item alone")
            << QStringList{u"/a"_s, u"/b"_s} << u"/a"_s << u"/c"_s << plain << QStringList{u"/c"_s}
            << u"/c"_s;
        QTest::newRow("ctrl adds") << QStringList{u"/a"_s} << u"/a"_s << u"/c"_s << toggle
                                   << QStringList{u"/a"_s, u"/c"_s} << u"/c"_s;
        // Toggle moves the anchor to the clicked item even when it removes that item.
        QTest::newRow("ctrl removes") << QStringList{u"/a"_s, u"/c"_s} << u"/a"_s << u"/c"_s
                                      << toggle << QStringList{u"/a"_s} << u"/c"_s;
        // Extend selects every displayed item between the anchor and the clicked one, and keeps
        // the anchor.
        QTest::newRow("shift runs from the anchor, downwards")
            << QStringList{u"/b"_s} << u"/b"_s << u"/d"_s << extend
            << QStringList{u"/b"_s, u"/c"_s, u"/d"_s} << u"/b"_s;
        // /e lies outside the new /a to /c run and is dropped.
        QTest::newRow("shift runs upwards and drops what lies outside")
            << QStringList{u"/c"_s, u"/e"_s} << u"/c"_s << u"/a"_s << extend
            << QStringList{u"/a"_s, u"/b"_s, u"/c"_s} << u"/c"_s;
        // Without an anchor, the first selected item in display order serves as one and becomes
        // the new anchor.
        QTest::newRow("shift without anchor starts at the first selected")
            << QStringList{u"/b"_s} << QString() << u"/c"_s << extend
            << QStringList{u"/b"_s, u"/c"_s} << u"/b"_s;
        QTest::newRow("shift with nothing selected selects the item")
            << QStringList{} << QString() << u"/c"_s << extend << QStringList{u"/c"_s} << u"/c"_s;
    }
    void clickedSelection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, anchor);
        QFETCH(QString, clicked);
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        QFETCH(QString, newAnchor);
        QList<Core::FileItem> displayed;
        for (const char *path : {"/a", "/b", "/c", "/d", "/e"})
            displayed.append(item(QString::fromUtf8(path)));
        const Browser::ClickedSelection result =
            Browser::clickedSelection(displayed, QSet<QString>(selected.begin(), selected.end()),
                                      anchor, clicked, Browser::ClickKind(kind));
        QCOMPARE(result.selection, QSet<QString>(expected.begin(), expected.end()));
        QCOMPARE(result.anchor, newAnchor);
    }
};

VEL_TEST_MAIN_CORE(TestViewModeRules)
#include "test_view_mode_rules.moc"
