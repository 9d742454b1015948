// What the command line and the desktop's file-manager interface ask to show becomes
// tabs with items selected.

#include "app/show_plan.h"

#include "platform/path_codec.h"

#include "testsupport/test_main.h"

#include <QHash>

using namespace App;
using namespace Qt::StringLiterals;

namespace {

// The disk of the tests: two folders of a home, with a few files.
EntryKind entryKind(const QString &path)
{
    static const QHash<QString, EntryKind> entries{
        {u"/"_s, EntryKind::Folder},
        {u"/home/mio"_s, EntryKind::Folder},
        {u"/home/mio/Documents"_s, EntryKind::Folder},
        {u"/home/mio/Documents/report.pdf"_s, EntryKind::Other},
        {u"/home/mio/Pictures"_s, EntryKind::Folder},
        {u"/home/mio/Pictures/a.png"_s, EntryKind::Other},
        {u"/home/mio/Pictures/b c.png"_s, EntryKind::Other},
        {Platform::PathCodec::decode("/home/mio/\xff.txt"), EntryKind::Other},
        {u"/mnt/hung/f"_s, EntryKind::NotReachable},
    };
    return entries.value(path, EntryKind::Missing);
}

} // namespace

// QTest::addColumn needs ShowKind and Refusal registered as metatypes before the data rows can
// hold them.
Q_DECLARE_METATYPE(App::ShowKind)
Q_DECLARE_METATYPE(App::ShowPlan::Refusal)

class TestShowPlan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void locationsBecomeTabs_data();
    void locationsBecomeTabs();
    void commandLineNamesLocations_data();
    void commandLineNamesLocations();
    void commandLineRoundTripKeepsUndecodableNames();
    void aRequestOpensAtMostTheLimitAndSaysWhatItLeftOut();
    void whatIsNotShownIsToldPerLocationAndCounted();
};

// Each row gives a kind of request, its URIs, the tabs expected in order with their selections,
// whether the info view opens, and the refusal expected.
void TestShowPlan::locationsBecomeTabs_data()
{
    QTest::addColumn<ShowKind>("kind");
    QTest::addColumn<QStringList>("uris");
    QTest::addColumn<QList<ShowTab>>("tabs");
    QTest::addColumn<bool>("showInfo");
    QTest::addColumn<ShowPlan::Refusal>("refusal");
    using R = ShowPlan::Refusal;
    const QString docs = u"/home/mio/Documents"_s;
    const QString pictures = u"/home/mio/Pictures"_s;

    // The folder URIs show with an empty selection. "b%20c.png" is decoded to "b c.png". Both
    // Pictures files land in one tab, and the later URI of Pictures itself neither adds a tab nor
    // clears that selection.
    QTest::newRow("open: folders show themselves, files of one folder share its tab")
        << ShowKind::Open
        << QStringList{u"file:///home/mio/Documents"_s, u"file:///home/mio/Pictures/a.png"_s,
                       u"file:///home/mio/Pictures/b%20c.png"_s, u"file:///home/mio/Pictures"_s}
        << QList<ShowTab>{{docs, {}},
                          {pictures, {pictures + u"/a.png"_s, pictures + u"/b c.png"_s}}}
        << false << R::None;
    // An Open request skips what it cannot show silently, so the refusal stays None as long as one
    // location shows.
    QTest::newRow("open: what is missing or not local is skipped")
        << ShowKind::Open
        << QStringList{u"file:///gone"_s, u"https://example.org/x"_s,
                       u"file:///home/mio/Documents/report.pdf"_s}
        << QList<ShowTab>{{docs, {docs + u"/report.pdf"_s}}} << false << R::None;
    QTest::newRow("open: no location at all")
        << ShowKind::Open << QStringList{} << QList<ShowTab>{} << false << R::None;
    QTest::newRow("open: only missing locations")
        << ShowKind::Open << QStringList{u"file:///gone"_s} << QList<ShowTab>{} << false
        << R::Missing;
    // "Pictures/../Documents" normalises to Documents, so it is selected only once in its parent
    // /home/mio. The host "localhost" still counts as local.
    QTest::newRow("items: a folder is selected in its parent, the same item once")
        << ShowKind::Items
        << QStringList{u"file:///home/mio/Documents"_s, u"file:///home/mio/Pictures/../Documents"_s,
                       u"file://localhost/home/mio/Pictures/a.png"_s}
        << QList<ShowTab>{{u"/home/mio"_s, {docs}}, {pictures, {pictures + u"/a.png"_s}}} << false
        << R::None;
    // The root has no parent to be selected in, so it opens as its own tab with nothing selected.
    QTest::newRow("items: the root shows itself")
        << ShowKind::Items << QStringList{u"file:///"_s} << QList<ShowTab>{{u"/"_s, {}}} << false
        << R::None;
    QTest::newRow("items: another scheme refuses the whole request")
        << ShowKind::Items << QStringList{u"file:///home/mio/Documents"_s, u"trash:///a.png"_s}
        << QList<ShowTab>{} << false << R::NotLocal;
    QTest::newRow("items: a file on another host is not local")
        << ShowKind::Items << QStringList{u"file://nas/home/mio/Documents"_s} << QList<ShowTab>{}
        << false << R::NotLocal;
    QTest::newRow("folders: a relative URI is not local")
        << ShowKind::Folders << QStringList{u"Documents"_s, u"file:///home/mio/Documents"_s}
        << QList<ShowTab>{} << false << R::NotLocal;
    // For Folders, a file is not opened itself: its parent folder opens with the file selected.
    QTest::newRow("folders: a file shows in its folder, selected")
        << ShowKind::Folders << QStringList{u"file:///home/mio/Documents/report.pdf"_s}
        << QList<ShowTab>{{docs, {docs + u"/report.pdf"_s}}} << false << R::None;
    QTest::newRow("items: an empty request")
        << ShowKind::Items << QStringList{} << QList<ShowTab>{} << false << R::Missing;
    // Only the first location that exists counts. "/gone" is passed over and the later Documents
    // is dropped. showInfo asks for the properties view.
    QTest::newRow("properties: the first item that exists, alone")
        << ShowKind::ItemProperties
        << QStringList{u"file:///gone"_s, u"file:///home/mio/Pictures/a.png"_s,
                       u"file:///home/mio/Documents"_s}
        << QList<ShowTab>{{pictures, {pictures + u"/a.png"_s}}} << true << R::None;
    QTest::newRow("properties: of the root, the root's own")
        << ShowKind::ItemProperties << QStringList{u"file:///"_s} << QList<ShowTab>{{u"/"_s, {}}}
        << true << R::None;
    QTest::newRow("items: a location whose disk did not answer is not shown")
        << ShowKind::Items << QStringList{u"file:///mnt/hung/f"_s} << QList<ShowTab>{} << false
        << R::NotReachable;
    QTest::newRow("items: what answered shows beside what did not")
        << ShowKind::Items
        << QStringList{u"file:///mnt/hung/f"_s, u"file:///home/mio/Pictures/a.png"_s}
        << QList<ShowTab>{{pictures, {pictures + u"/a.png"_s}}} << false << R::None;
    // When nothing shows and both a missing and an unreachable location were named, NotReachable
    // is the refusal reported.
    QTest::newRow("open: nothing found, some of it not in time")
        << ShowKind::Open << QStringList{u"file:///gone"_s, u"file:///mnt/hung/f"_s}
        << QList<ShowTab>{} << false << R::NotReachable;
    // With no tab, the properties view is not asked for either, so showInfo stays false.
    QTest::newRow("properties: nothing exists")
        << ShowKind::ItemProperties << QStringList{u"file:///gone"_s} << QList<ShowTab>{} << false
        << R::Missing;
}

void TestShowPlan::locationsBecomeTabs()
{
    QFETCH(ShowKind, kind);
    QFETCH(QStringList, uris);
    QFETCH(QList<ShowTab>, tabs);
    QFETCH(bool, showInfo);
    QFETCH(ShowPlan::Refusal, refusal);
    // The entryKind function acts as the disk, so the planner sees only the entries of the table
    // above.
    const ShowPlan plan = planShowing(kind, uris, entryKind);
    QCOMPARE(plan.refusal, refusal);
    QCOMPARE(plan.tabs.size(), tabs.size());
    // The tabs are compared index by index, so the order of the tabs is part of what each row
    // expects.
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        QCOMPARE(plan.tabs.at(i).folder, tabs.at(i).folder);
        QCOMPARE(plan.tabs.at(i).selection, tabs.at(i).selection);
    }
    QCOMPARE(plan.showInfo, showInfo);
}

void TestShowPlan::commandLineNamesLocations_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("uris");
    // The first argument is the program and is skipped. Relative names resolve against /home/mio,
    // so "../tmp/a b" becomes /home/tmp/a%20b. The doubled slash of "/etc//hosts" collapses.
    QTest::newRow("relative and absolute paths")
        << QStringList{u"velmora"_s, u"Documents"_s, u"../tmp/a b"_s, u"/etc//hosts"_s}
        << QStringList{u"file:///home/mio/Documents"_s, u"file:///home/tmp/a%20b"_s,
                       u"file:///etc/hosts"_s};
    // "a:b" is taken as a relative name, not as a scheme, and its colon is percent-encoded as %3A.
    QTest::newRow("URIs are kept, a name with a colon is a name")
        << QStringList{u"velmora"_s, u"file:///tmp/x%20y"_s, u"https://example.org/"_s, u"a:b"_s}
        << QStringList{u"file:///tmp/x%20y"_s, u"https://example.org/"_s,
                       u"file:///home/mio/a%3Ab"_s};
    // "--lang" takes "de" as its value, and "--unknown" is dropped without taking "Pictures",
    // which stays a location.
    QTest::newRow("options are not locations")
        << QStringList{u"velmora"_s, u"--lang"_s, u"de"_s, u"--unknown"_s, u"Pictures"_s}
        << QStringList{u"file:///home/mio/Pictures"_s};
    // After "--", arguments that start with a dash become names under the working folder.
    QTest::newRow("after -- everything is a location")
        << QStringList{u"velmora"_s, u"--"_s, u"--lang"_s, u"-x"_s}
        << QStringList{u"file:///home/mio/--lang"_s, u"file:///home/mio/-x"_s};
    // Only the first argument is dropped as the program, whatever its path, so nothing else leaves
    // an empty list.
    QTest::newRow("the program alone") << QStringList{u"/usr/bin/velmora"_s} << QStringList{};
}

void TestShowPlan::commandLineNamesLocations()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, uris);
    QCOMPARE(commandLineUris(arguments, u"/home/mio"_s), uris);
}

void TestShowPlan::commandLineRoundTripKeepsUndecodableNames()
{
    // A name that is not UTF-8 reaches the plan byte for byte, so the item selected is
    // the one named.
    const QString name = Platform::PathCodec::decode("\xff.txt");
    const QStringList uris = commandLineUris({u"velmora"_s, name}, u"/home/mio"_s);
    // The byte that is not UTF-8 comes out percent-encoded as %FF.
    QCOMPARE(uris, QStringList{u"file:///home/mio/%FF.txt"_s});
    const ShowPlan plan = planShowing(ShowKind::Open, uris, entryKind);
    QCOMPARE(plan.tabs.size(), 1);
    QCOMPARE(plan.tabs.first().selection, QStringList{u"/home/mio/"_s + name});
}

// However many folders a request names, it opens a few dozen tabs; the rest is left out
// and said, and where a location's place alone tells that it is left out, its disk is not
// asked. Files of a folder that has its tab still share it.
void TestShowPlan::aRequestOpensAtMostTheLimitAndSaysWhatItLeftOut()
{
    // Fifty folder URIs /f/0 to /f/49 are more than the limit, so some must be left out.
    QStringList folders;
    for (int i = 0; i < 50; ++i)
        folders.append(u"file:///f/%1"_s.arg(i));
    QStringList asked;
    const auto kindOf = [&asked](const QString &path) {
        asked.append(path);
        // Two slashes make a folder, as in "/f/7"; deeper paths are other entries. Each call is
        // recorded so the test can count how often the disk is asked.
        return path.count(u'/') == 2 ? EntryKind::Folder : EntryKind::Other;
    };
    const ShowPlan folderPlan = planShowing(ShowKind::Folders, folders, kindOf);
    QCOMPARE(folderPlan.refusal, ShowPlan::Refusal::None);
    QCOMPARE(folderPlan.tabs.size(), showTabsLimit);
    QCOMPARE(folderPlan.tabs.last().folder, u"/f/%1"_s.arg(showTabsLimit - 1));
    QCOMPARE(folderPlan.leftOut.size(), 50 - showTabsLimit);
    QCOMPARE(folderPlan.leftOut.first(), u"/f/%1"_s.arg(showTabsLimit));
    // The disk is asked only for the folders that got a tab. Folders past the limit are left out
    // from their place in the request alone.
    QCOMPARE(asked.size(), showTabsLimit);

    // Items are selected in their folders' tabs: a file of a folder that has one still
    // shows, one of a folder past the limit is left out unasked.
    QStringList files;
    for (int i = 0; i < 50; ++i)
        files.append(u"file:///d%1/x"_s.arg(i));
    // "/d0/y" falls in the tab /d0 already has. "/d49/y" falls in a folder past the limit.
    files += QStringList{u"file:///d0/y"_s, u"file:///d49/y"_s};
    asked.clear();
    const ShowPlan itemPlan = planShowing(ShowKind::Items, files, kindOf);
    QCOMPARE(itemPlan.tabs.size(), showTabsLimit);
    QCOMPARE(itemPlan.tabs.first().selection, (QStringList{u"/d0/x"_s, u"/d0/y"_s}));
    // Traced with the limit of 24: the tabs are /d0 to /d23, and the left-out items are /d24/x to
    // /d49/x (26) plus /d49/y, which is 27.
    QCOMPARE(itemPlan.leftOut.size(), 50 - showTabsLimit + 1);
    QCOMPARE(itemPlan.leftOut.last(), u"/d49/y"_s);
    // The disk is asked for the 24 items that opened tabs plus /d0/y, which shares a tab. No
    // left-out item is asked.
    QCOMPARE(asked.size(), showTabsLimit + 1);
}

void TestShowPlan::whatIsNotShownIsToldPerLocationAndCounted()
{
    QStringList uris{u"file:///gone"_s, u"file:///mnt/hung/f"_s, u"trash:///x"_s,
                     u"file:///home/mio/Documents"_s};
    // Documents plus limit+2 subfolders is three more folders than the limit allows, besides the
    // three locations that cannot show.
    for (int i = 0; i < showTabsLimit + 2; ++i)
        uris.append(u"file:///home/mio/Documents/sub%1"_s.arg(i));
    const auto kindOf = [](const QString &path) {
        // Everything under Documents is a folder here; other paths fall back to the test disk.
        return path.startsWith(u"/home/mio/Documents"_s) ? EntryKind::Folder : entryKind(path);
    };
    const ShowPlan plan = planShowing(ShowKind::Open, uris, kindOf);
    QCOMPARE(plan.tabs.size(), showTabsLimit);
    // Traced with the limit of 24: Documents and sub0 to sub22 fill the tabs, so sub23 to sub25
    // are left out. The gone, hung and trash locations come first, each with its own reason.
    QCOMPARE(unshownLines(plan), (QStringList{u"no such file or folder: /gone"_s,
                                              u"did not answer in time: /mnt/hung/f"_s,
                                              u"not a local file: trash:///x"_s,
                                              u"not shown, as one request opens at most 24 tabs: "
                                              u"/home/mio/Documents/sub23"_s,
                                              u"not shown, as one request opens at most 24 tabs: "
                                              u"/home/mio/Documents/sub24"_s,
                                              u"not shown, as one request opens at most 24 tabs: "
                                              u"/home/mio/Documents/sub25"_s}));
    // The notice counts each reason once, in the same order, and uses the singular "1 item was"
    // where the count is one and the plural for 3.
    QCOMPARE(unshownNotice(plan),
             u"1 item was not found. 1 item did not answer in time. 1 item is not a local file. "
             u"3 more items were not shown: one request opens at most 24 tabs."_s);
    // A request that shows everything produces an empty notice.
    QCOMPARE(unshownNotice(planShowing(ShowKind::Open, {u"file:///home/mio/Documents"_s}, kindOf)),
             QString());
}

VEL_TEST_MAIN_CORE(TestShowPlan)
#include "test_show_plan.moc"
