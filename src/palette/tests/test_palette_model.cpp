// The palette's model: which entries show for a query and in which order, the delayed
// folder search and its late answers, the selection, running entries and move mode.
#include "core/user_defaults.h"
#include "palette/palette_model.h"
#include "palette/palette_usage_store.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Palette::PaletteCommand;
using Palette::PaletteCommands;
using Palette::PaletteModel;

namespace {

// Gives a bare entry with a label and no action; running it through the model does nothing besides
// closing.
PaletteCommand command(const QString &id, const QString &title)
{
    PaletteCommand c;
    c.id = id;
    c.title = title;
    c.primaryLabel = QStringLiteral("Run");
    return c;
}

// The folder URL is what makes an entry a move destination in move mode.
PaletteCommand folder(const QString &id, const QString &title, const QString &path)
{
    PaletteCommand c = command(id, title);
    c.folderURL = QUrl::fromLocalFile(path);
    return c;
}

QStringList modelIdsOf(const PaletteCommands &commands)
{
    QStringList ids;
    for (const PaletteCommand &c : commands)
        ids.append(c.id);
    return ids;
}

// A folder provider that keeps each request for the test to answer.
struct HeldSearches
{
    // Keeping the completion lets a test answer requests late, out of order or more than once.
    struct Request
    {
        QString query;
        PaletteModel::FolderCompletion complete;
    };
    QList<Request> requests;

    PaletteModel::FolderProvider provider()
    {
        // Captures this, so the HeldSearches must outlive every model that uses it; each test
        // declares its model after its Fixture, so the model is destroyed first.
        return [this](const QString &query, PaletteModel::FolderCompletion complete) {
            requests.append({query, std::move(complete)});
        };
    }
};

struct Fixture
{
    // Declared before usage because usage is built from settings.defaults, and members are
    // initialised in declaration order.
    TestSupport::TempSettings settings;
    Palette::PaletteUsageStore usage{settings.defaults};
    HeldSearches searches;
    // Shared by onClose and the traced actions, so it records whether the palette closed before or
    // after an entry ran.
    QStringList events;

    // With fallback set, an act.askAI entry titled with the query is offered; a zero search delay
    // still defers the folder search, as the fast-typing test shows with one request for three
    // queries.
    std::unique_ptr<PaletteModel> make(PaletteCommands commands, bool fallback = false)
    {
        PaletteModel::FallbackProvider fallbackProvider;
        if (fallback)
            fallbackProvider = [](const QString &query) {
                return std::optional(command(QStringLiteral("act.askAI"), query));
            };
        auto model = std::make_unique<PaletteModel>(std::move(commands), searches.provider(),
                                                    std::move(fallbackProvider), usage);
        model->setSearchDelay(std::chrono::milliseconds(0));
        model->onClose = [this] { events.append(QStringLiteral("close")); };
        return model;
    }

    // The first action logs its id and the second logs the id plus " second", so the log shows
    // which of the two ran.
    PaletteCommand traced(const QString &id, const QString &title, bool secondary = false)
    {
        PaletteCommand c = command(id, title);
        c.action = [this, id] { events.append(id); };
        if (secondary)
            c.secondaryAction = [this, id] { events.append(id + QStringLiteral(" second")); };
        return c;
    }
};

// A full-width katakana title and a half-width one, used to check that width and script are folded
// when matching.
PaletteCommands fixedCommands()
{
    return {command(QStringLiteral("act.newFolder"), QStringLiteral("New Folder")),
            command(QStringLiteral("act.terminal"), QStringLiteral("ターミナルを表示")),
            command(QStringLiteral("act.half"), QStringLiteral("ﾀｰﾐﾅﾙ設定")),
            command(QStringLiteral("act.copyPath"), QStringLiteral("Copy Path")),
            command(QStringLiteral("act.search"), QStringLiteral("Search"))};
}

} // namespace

class TestPaletteModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void queryFiltersAndRanks_data();
    void queryFiltersAndRanks();
    void folderResultsJoinTheMatchedCommands();
    void typingFastSearchesOnceForTheLastQuery();
    void answerForAnEarlierQueryIsDropped();
    void selectionWrapsAndStaysOnTheList();
    void runningRecordsOneUseAndClosesFirst_data();
    void runningRecordsOneUseAndClosesFirst();
    void nothingSelectedOnlyCloses();
    void moveModeListsEachFolderOnceAndMovesAllFiles();
    void moveEntryWithoutSelectedFilesStaysInNormalMode();
};

// Usage is search 2, copyPath 1, askAI 3; with "a", Copy Path and Search match and rank by use,
// while askAI stays last despite having the most uses.
void TestPaletteModel::queryFiltersAndRanks_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    const auto ids = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *id : list)
            out.append(QString::fromLatin1(id));
        return out;
    };
    // act.search was run twice, act.copyPath once.
    QTest::newRow("blank query keeps the list order")
        << QStringLiteral("  \t")
        << ids({"act.newFolder", "act.terminal", "act.half", "act.copyPath", "act.search"});
    QTest::newRow("used entries first, equal counts in list order")
        << QStringLiteral("a") << ids({"act.search", "act.copyPath", "act.askAI"});
    // たーみなる matches both ターミナルを表示 and ﾀｰﾐﾅﾙ設定, so hiragana, full-width katakana and half-width
    // katakana compare equal.
    QTest::newRow("hiragana finds katakana of either width")
        << QStringLiteral("たーみなる") << ids({"act.terminal", "act.half", "act.askAI"});
    QTest::newRow("full-width capitals find plain letters")
        << QStringLiteral("ＣＯＰＹ") << ids({"act.copyPath", "act.askAI"});
    // The ideographic space and the tab are trimmed, but the inner space must match, so
    // "newfolder" finds only the fallback.
    QTest::newRow("blanks around are ignored, inside they count")
        << QStringLiteral("\u3000 new folder\t") << ids({"act.newFolder", "act.askAI"});
    QTest::newRow("a space inside must match") << QStringLiteral("newfolder") << ids({"act.askAI"});
    // "act" is in every id but in no title, so only the fallback shows.
    QTest::newRow("subtitles and ids are never matched")
        << QStringLiteral("act") << ids({"act.askAI"});
}

void TestPaletteModel::queryFiltersAndRanks()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    Fixture f;
    // Uses are recorded before the model is built, so its ranking starts from these counts.
    f.usage.record(QStringLiteral("act.search"));
    f.usage.record(QStringLiteral("act.search"));
    f.usage.record(QStringLiteral("act.copyPath"));
    f.usage.record(QStringLiteral("act.askAI"));
    f.usage.record(QStringLiteral("act.askAI"));
    f.usage.record(QStringLiteral("act.askAI"));
    auto model = f.make(fixedCommands(), true);
    model->setQuery(query);
    QCOMPARE(modelIdsOf(model->results()), expected);
}

void TestPaletteModel::folderResultsJoinTheMatchedCommands()
{
    Fixture f;
    const QString work = QStringLiteral("dir./home/u/Work");
    f.usage.record(work);
    f.usage.record(work);
    f.usage.record(work);
    f.usage.record(QStringLiteral("act.newFolder"));
    auto model =
        f.make({command(QStringLiteral("act.newFolder"), QStringLiteral("New Folder")),
                folder(work, QStringLiteral("Work"), QStringLiteral("/home/u/Work")),
                folder(QStringLiteral("dir./x"), QStringLiteral("Other"), QStringLiteral("/x"))},
               true);
    // "w" matches New Folder and Work; Work has 3 uses and New Folder 1, so Work ranks first.
    model->setQuery(QStringLiteral("w"));
    VEL_TRY_COMPARE(f.searches.requests.size(), 1);
    QCOMPARE(f.searches.requests.first().query, QStringLiteral("w"));
    // The matched static Work stands for the found one; "Other" did not match, so its
    // found twin is listed. Found folders are taken as found, unmatched by the model.
    f.searches.requests.first().complete(
        {folder(work, QStringLiteral("Work"), QStringLiteral("/home/u/Work")),
         folder(QStringLiteral("dir./x"), QStringLiteral("Other"), QStringLiteral("/x")),
         folder(QStringLiteral("dir./y"), QStringLiteral("Yard"), QStringLiteral("/y"))});
    // Order: matched commands by use, then found folders not already listed, then the fallback
    // last.
    QCOMPARE(modelIdsOf(model->results()),
             (QStringList{work, QStringLiteral("act.newFolder"), QStringLiteral("dir./x"),
                          QStringLiteral("dir./y"), QStringLiteral("act.askAI")}));
}

void TestPaletteModel::typingFastSearchesOnceForTheLastQuery()
{
    Fixture f;
    auto model = f.make(fixedCommands());
    model->setQuery(QStringLiteral("d"));
    model->setQuery(QStringLiteral("do"));
    model->setQuery(QStringLiteral("doc "));
    // The three quick queries cause one request, made with the trailing blank trimmed.
    VEL_TRY_COMPARE(f.searches.requests.size(), 1);
    QCOMPARE(f.searches.requests.first().query, QStringLiteral("doc"));
    // A blank query asks for nothing.
    model->setQuery(QStringLiteral(" "));
    // Lets a deferred search fire if one were pending; none should be, since a blank query asks
    // for nothing.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(f.searches.requests.size(), 1);
}

// The text can come back to the same words while an earlier search is still out: its
// answer belongs to an older list and must not land in this one.
void TestPaletteModel::answerForAnEarlierQueryIsDropped()
{
    // No commands and no fallback, so the results contain only folder answers.
    Fixture f;
    auto model = f.make({});
    model->setQuery(QStringLiteral("pro"));
    VEL_TRY_COMPARE(f.searches.requests.size(), 1);
    model->setQuery(QStringLiteral("proj"));
    VEL_TRY_COMPARE(f.searches.requests.size(), 2);
    model->setQuery(QStringLiteral("pro"));
    VEL_TRY_COMPARE(f.searches.requests.size(), 3);

    // Request 0 had the same text "pro" as the current query, yet its answer is dropped along with
    // that of request 1; only the latest request counts.
    f.searches.requests.at(0).complete(
        {folder(QStringLiteral("dir./old"), QStringLiteral("old"), QStringLiteral("/old"))});
    f.searches.requests.at(1).complete(
        {folder(QStringLiteral("dir./older"), QStringLiteral("older"), QStringLiteral("/older"))});
    QVERIFY(model->results().isEmpty());
    f.searches.requests.at(2).complete(
        {folder(QStringLiteral("dir./new"), QStringLiteral("new"), QStringLiteral("/new"))});
    QCOMPARE(modelIdsOf(model->results()), QStringList{QStringLiteral("dir./new")});

    // An answer after the palette closed goes nowhere.
    model->setQuery(QStringLiteral("late"));
    VEL_TRY_COMPARE(f.searches.requests.size(), 4);
    // The model is destroyed before its last request is answered; the test passes if calling the
    // completion afterwards runs through.
    model.reset();
    f.searches.requests.at(3).complete({});
}

void TestPaletteModel::selectionWrapsAndStaysOnTheList()
{
    Fixture f;
    auto model = f.make(fixedCommands());
    // With five entries, moving up from 0 wraps to 4, and moving down from 4 wraps back to 0.
    model->moveSelection(-1);
    QCOMPARE(model->selected(), 4);
    model->moveSelection(+1);
    QCOMPARE(model->selected(), 0);

    // Folder answers for the same query may come twice (the index was rebuilt in
    // between); a shorter second list must not leave the selection beyond its end.
    model->setQuery(QStringLiteral("zz"));
    VEL_TRY_COMPARE(f.searches.requests.size(), 1);
    PaletteCommands many;
    for (int i = 0; i < 6; ++i)
        many.append(folder(QStringLiteral("dir./%1").arg(i), QStringLiteral("zz%1").arg(i),
                           QStringLiteral("/%1").arg(i)));
    // A copy of one completion is called twice: after six results with index 5 selected, a
    // two-item answer pulls the selection to index 1, the last one.
    const auto complete = f.searches.requests.first().complete;
    complete(many);
    model->setSelected(5);
    complete(many.mid(0, 2));
    QCOMPARE(model->selected(), 1);
    QCOMPARE(model->selectedCommand()->id, QStringLiteral("dir./1"));

    // Nothing matches and there is no fallback, so the list is empty; the selection stays at 0 and
    // there is no selected command.
    model->setQuery(QStringLiteral("nothing like it"));
    model->moveSelection(+1);
    QCOMPARE(model->selected(), 0);
    QVERIFY(!model->selectedCommand());
}

void TestPaletteModel::runningRecordsOneUseAndClosesFirst_data()
{
    QTest::addColumn<bool>("secondaryKey");
    QTest::addColumn<bool>("hasSecondary");
    QTest::addColumn<QStringList>("events");
    // In every row "close" is logged before the action, and a missing second action falls back to
    // the first.
    QTest::newRow("Return") << false << true
                            << QStringList{QStringLiteral("close"), QStringLiteral("act.a")};
    QTest::newRow("Ctrl+Return with a second action")
        << true << true << QStringList{QStringLiteral("close"), QStringLiteral("act.a second")};
    QTest::newRow("Ctrl+Return without one runs the first")
        << true << false << QStringList{QStringLiteral("close"), QStringLiteral("act.a")};
}

void TestPaletteModel::runningRecordsOneUseAndClosesFirst()
{
    QFETCH(bool, secondaryKey);
    QFETCH(bool, hasSecondary);
    QFETCH(QStringList, events);
    Fixture f;
    // The only entry is selected at index 0 without any call.
    auto model = f.make({f.traced(QStringLiteral("act.a"), QStringLiteral("A"), hasSecondary)});
    if (secondaryKey)
        model->executeSelectedSecondary();
    else
        model->executeSelected();
    QCOMPARE(f.events, events);
    // Each run counts as one use, whichever action ran.
    QCOMPARE(f.usage.count(QStringLiteral("act.a")), 1);
}

void TestPaletteModel::nothingSelectedOnlyCloses()
{
    Fixture f;
    auto model = f.make({f.traced(QStringLiteral("act.a"), QStringLiteral("A"), true)});
    // Nothing matches, so both keys only close the palette and record no use.
    model->setQuery(QStringLiteral("no such thing"));
    model->executeSelected();
    model->executeSelectedSecondary();
    QCOMPARE(f.events, (QStringList{QStringLiteral("close"), QStringLiteral("close")}));
    QCOMPARE(f.usage.count(QStringLiteral("act.a")), 0);
}

void TestPaletteModel::moveModeListsEachFolderOnceAndMovesAllFiles()
{
    Fixture f;
    PaletteCommand move = f.traced(QStringLiteral("act.moveSelection"), QStringLiteral("Move"));
    // keepsPaletteOpen is what lets the move entry switch the model into move mode rather than
    // close.
    move.keepsPaletteOpen = true;
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/h/a.txt")),
                            QUrl::fromLocalFile(QStringLiteral("/h/b.txt"))};
    QList<std::pair<QList<QUrl>, QUrl>> moves;
    // dir./w and pin./w point at the same folder, so only one destination is listed, titled by the
    // first entry, "Work".
    auto model = f.make(
        {move, folder(QStringLiteral("dir./w"), QStringLiteral("Work"), QStringLiteral("/w")),
         folder(QStringLiteral("pin./w"), QStringLiteral("Pinned Work"), QStringLiteral("/w")),
         folder(QStringLiteral("dir./p"), QStringLiteral("Photos"), QStringLiteral("/p"))},
        true);
    model->onBeginMove = [&] { return files; };
    model->onMove = [&](const QList<QUrl> &moved, const QUrl &to) { moves.append({moved, to}); };
    QSignalSpy modeChanges(model.get(), &PaletteModel::movingFilesChanged);

    // "mov" matches only Move; running it takes the files from onBeginMove, clears the query and
    // signals the mode change once.
    model->setQuery(QStringLiteral("mov"));
    model->executeSelected();
    QCOMPARE(model->movingFiles(), files);
    QCOMPARE(model->query(), QString());
    QCOMPARE(modeChanges.size(), 1);
    // Only folder entries become moveTo destinations; the move entry itself and the fallback are
    // not listed.
    QCOMPARE(modelIdsOf(model->results()),
             (QStringList{QStringLiteral("moveTo./w"), QStringLiteral("moveTo./p")}));
    QCOMPARE(model->results().first().title, QStringLiteral("Work"));

    // Escape goes back to the commands; choosing again comes back here.
    model->reset();
    QVERIFY(!model->isMoving());
    QCOMPARE(model->results().size(), 4);
    model->executeSelected();
    QVERIFY(model->isMoving());

    model->setQuery(QStringLiteral("pho"));
    QCOMPARE(modelIdsOf(model->results()), QStringList{QStringLiteral("moveTo./p")});
    // Running a destination hands every file and that folder to onMove, then empties the moving
    // list.
    model->executeSelected();
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves.first().first, files);
    QCOMPARE(moves.first().second, QUrl::fromLocalFile(QStringLiteral("/p")));
    QVERIFY(model->movingFiles().isEmpty());
    // Closed before the entry ran and again by the move itself.
    QCOMPARE(f.events.count(QStringLiteral("close")), 2);
    // The use is recorded under the destination's moveTo id.
    QCOMPARE(f.usage.count(QStringLiteral("moveTo./p")), 1);
}

void TestPaletteModel::moveEntryWithoutSelectedFilesStaysInNormalMode()
{
    Fixture f;
    PaletteCommand move = f.traced(QStringLiteral("act.moveSelection"), QStringLiteral("Move"));
    move.keepsPaletteOpen = true;
    // onBeginMove is never set, so there are no files to move.
    auto model = f.make({move});
    model->setQuery(QStringLiteral("Mo"));
    model->executeSelected();
    QVERIFY(!model->isMoving());
    QCOMPARE(model->query(), QStringLiteral("Mo"));
    // The entry's own action runs instead, without closing the palette and with the query kept.
    QCOMPARE(f.events, QStringList{QStringLiteral("act.moveSelection")});
}

VEL_TEST_MAIN_CORE(TestPaletteModel)
#include "test_palette_model.moc"
