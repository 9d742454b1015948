/*
 * Checks the ResumeWork helpers. commandLine quotes arguments only where needed, and splitting the
 * line back gives the same arguments. resumeCommand rewrites known tools to their resume forms,
 * and the helpers decide whether a command may resume or needs review. A captured screen is
 * trimmed and replayed as dim, inert text. Entries are saved to settings, decoded and loaded.
 * Loading keeps only entries whose folder exists and whose command can resume, removes the stored
 * value once read, and doesn't wait on a folder whose disk never answers.
 */
#include "terminal/resume_work.h"

#include "core/user_defaults.h"

#include "testsupport/hang_guard.h"
#include "testsupport/held_patience.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

using namespace Terminal;
using namespace Qt::StringLiterals;

namespace {

ResumeWorkEntry entry(const QString &path, const QString &command)
{
    // A fixed time and process group let saved and decoded entries compare equal.
    return {
        path, command, {u"last line"_s}, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), 4321};
}

} // namespace

class TestResumeWork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandLineQuotesOnlyWhatNeedsIt_data();
    void commandLineQuotesOnlyWhatNeedsIt();
    void resumeCommands_data();
    void resumeCommands();
    void resumable_data();
    void resumable();
    void screenLinesEndAtTheLastText();
    void replayedScreenIsDimAndInert();
    void savedEntriesRoundTripSortedByFolder();
    void loadingKeepsOnlyWhatCanResumeAndConsumes();
    void malformedStoreGivesNothing_data();
    void malformedStoreGivesNothing();
    void aFolderWhoseDiskDoesNotAnswerHoldsNothingUp();
};

void TestResumeWork::commandLineQuotesOnlyWhatNeedsIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");

    // Characters such as = , : @ % + and / need no quotes, so the line stays as given.
    QTest::newRow("plain stays byte-identical")
        << QStringList{u"/usr/bin/vim"_s, u"notes.txt"_s, u"+12"_s, u"--a=b,c:d@e%f"_s}
        << u"/usr/bin/vim notes.txt +12 --a=b,c:d@e%f"_s;
    QTest::newRow("a space") << QStringList{u"vim"_s, u"my notes.txt"_s} << u"vim 'my notes.txt'"_s;
    // A single quote becomes '\'': close the quote, write an escaped quote, reopen.
    QTest::newRow("a quote") << QStringList{u"echo"_s, u"it's"_s} << u"echo 'it'\\''s'"_s;
    // Shell syntax is single-quoted, so $( ), ; and * stay text rather than being run or expanded.
    QTest::newRow("shell syntax") << QStringList{u"run"_s, u"$(rm -rf ~);x"_s, u"a*"_s}
                                  << u"run '$(rm -rf ~);x' 'a*'"_s;
    // An empty argument becomes '' so it still counts as a word.
    QTest::newRow("an empty argument") << QStringList{u"tool"_s, u""_s} << u"tool ''"_s;
    QTest::newRow("not ASCII") << QStringList{u"vim"_s, u"メモ.txt"_s} << u"vim 'メモ.txt'"_s;
}

void TestResumeWork::commandLineQuotesOnlyWhatNeedsIt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    const QString built = ResumeWork::commandLine(arguments);
    QCOMPARE(built, line);
    // The words read back are the arguments.
    QStringList unquoted;
    // splitWords followed by unquotedWord must undo commandLine for every row.
    for (const QString &word : ResumeWork::splitWords(built))
        unquoted.append(ResumeWork::unquotedWord(word));
    QCOMPARE(unquoted, arguments);
}

void TestResumeWork::resumeCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("resumed");

    // The first tool gains --continue after its other options, unless it already has -c or
    // --resume.
    QTest::newRow("claude continues") << u"claude"_s << u"claude --continue"_s;
    QTest::newRow("claude -c stays") << u"claude -c"_s << u"claude -c"_s;
    QTest::newRow("claude --resume stays") << u"claude --resume abc"_s << u"claude --resume abc"_s;
    QTest::newRow("claude options kept")
        << u"claude --model opus"_s << u"claude --model opus --continue"_s;
    // The second tool drops all its words for resume --last, keeping the path it was started by,
    // unless it already says resume.
    QTest::newRow("codex") << u"codex"_s << u"codex resume --last"_s;
    QTest::newRow("codex drops its words")
        << u"codex --full-auto fix tests"_s << u"codex resume --last"_s;
    QTest::newRow("codex resume stays") << u"codex resume"_s << u"codex resume"_s;
    QTest::newRow("codex by path") << u"/opt/bin/codex"_s << u"/opt/bin/codex resume --last"_s;
    // Launcher words (env, its assignments, node) are dropped before a known tool. A tool named in
    // the list given to resumeCommand is also found behind env.
    QTest::newRow("launchers go before a tool")
        << u"env FOO=1 node /usr/local/bin/claude --resume"_s
        << u"/usr/local/bin/claude --resume"_s;
    QTest::newRow("npx claude") << u"npx claude"_s << u"claude --continue"_s;
    // npx and bash are not dropped before an unknown program, so the command stays as typed.
    QTest::newRow("npx vite stays") << u"npx vite"_s << u"npx vite"_s;
    QTest::newRow("bash script stays") << u"bash build.sh"_s << u"bash build.sh"_s;
    // Tool names are matched case-sensitively.
    QTest::newRow("capital Claude is not rewritten") << u"Claude"_s << u"Claude"_s;
    QTest::newRow("a user's tool behind a launcher") << u"env mytool run"_s << u"mytool run"_s;
    QTest::newRow("a quoted assignment stays whole")
        << u"env 'FOO=a b' claude"_s << u"claude --continue"_s;
    QTest::newRow("quoted words keep their quotes")
        << u"claude --add-dir 'my dir'"_s << u"claude --add-dir 'my dir' --continue"_s;
    // A blank command gives an empty string.
    QTest::newRow("empty") << u"   "_s << QString();
}

void TestResumeWork::resumeCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, resumed);
    QCOMPARE(ResumeWork::resumeCommand(command, {u"mytool"_s}), resumed);
}

void TestResumeWork::resumable_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("resumable");
    QTest::addColumn<bool>("review");

    QTest::newRow("vim") << u"vim notes.txt"_s << true << false;
    // sudo, less and git are excluded, including when named by path.
    QTest::newRow("sudo is excluded") << u"sudo vim notes.txt"_s << false << false;
    QTest::newRow("less by path is excluded") << u"/usr/bin/less file"_s << false << false;
    QTest::newRow("git is excluded") << u"git log"_s << false << false;
    // Any control character, a line feed or the C1 range included, makes a command both
    // unresumable and in need of review.
    QTest::newRow("a control character") << u"vim a\u001b[2Jb"_s << false << true;
    QTest::newRow("a line feed") << u"vim a\nrm -rf x"_s << false << true;
    QTest::newRow("C1 control") << u"vim a\u009bb"_s << false << true;
    // A quoted command may resume, but it is typed for review.
    QTest::newRow("quoted: typed for review") << u"vim 'my notes.txt'"_s << true << true;
}

void TestResumeWork::resumable()
{
    QFETCH(QString, command);
    QFETCH(bool, resumable);
    QFETCH(bool, review);
    QCOMPARE(ResumeWork::isResumable(command, {}), resumable);
    QCOMPARE(ResumeWork::needsReview(command), review);
}

void TestResumeWork::screenLinesEndAtTheLastText()
{
    QStringList lines;
    for (int i = 1; i <= 45; ++i)
        lines.append(u"line %1"_s.arg(i));
    lines[30] = u"  \t"_s;
    lines[44] = QString(500, u'x');
    for (int i = 0; i < 10; ++i)
        lines.append(i % 2 ? u" "_s : QString());
    const QStringList kept = ResumeWork::resumeScreenLines(lines);
    QCOMPARE(kept.size(), 40);
    QCOMPARE(kept.first(), u"line 6"_s);
    QCOMPARE(kept.at(25), u"  \t"_s); // blank lines between text stay
    QCOMPARE(kept.last(), QString(400, u'x'));

    // Whitespace only gives nothing; a blank line between text stays while the trailing one goes.
    QVERIFY(ResumeWork::resumeScreenLines({u""_s, u"   "_s}).isEmpty());
    QCOMPARE(ResumeWork::resumeScreenLines({u"a"_s, u""_s, u"b"_s, u""_s}),
             (QStringList{u"a"_s, u""_s, u"b"_s}));
}

void TestResumeWork::replayedScreenIsDimAndInert()
{
    // Each line and the bracketed label are wrapped in SGR 2 (dim) and a reset, each preceded by
    // CR LF, with a final CR LF.
    QCOMPARE(
        ResumeWork::replayScreenText({u"one"_s, u"two"_s}, u"Previous"_s),
        u"\r\n\u001b[2mone\u001b[0m\r\n\u001b[2mtwo\u001b[0m\r\n\u001b[2m[Previous]\u001b[0m\r\n"_s);
    // Escape sequences kept in a stored screen are shown as text, never acted on.
    QCOMPARE(ResumeWork::replayScreenText({u"a\u001b]52;c;eA==\u0007b"_s}, u"P"_s),
             u"\r\n\u001b[2ma]52;c;eA==b\u001b[0m\r\n\u001b[2m[P]\u001b[0m\r\n"_s);
    // No lines give no text at all, not even the label.
    QVERIFY(ResumeWork::replayScreenText({}, u"P"_s).isEmpty());
}

void TestResumeWork::savedEntriesRoundTripSortedByFolder()
{
    TestSupport::TempSettings settings;
    // Saved in reverse, the entries are stored sorted by path with /a first, and decode returns
    // them in that order.
    const QList<ResumeWorkEntry> entries{entry(u"/b"_s, u"vim 'x y'"_s), entry(u"/a"_s, u"top"_s)};
    ResumeWork::saveAll(entries, settings.defaults);
    const QByteArray stored = settings.defaults.data(ResumeWork::settingsKey);
    const QJsonArray array = QJsonDocument::fromJson(stored).array();
    QCOMPARE(array.size(), 2);
    QCOMPARE(array.at(0).toObject().value(u"path"_s).toString(), u"/a"_s);
    // The time is stored as its Unix seconds less 978307200, as a number.
    QCOMPARE(array.at(0).toObject().value(u"at"_s).toDouble(), 1700000000.0 - 978307200.0);
    QCOMPARE(ResumeWork::decode(stored),
             (std::optional(QList<ResumeWorkEntry>{entries.at(1), entries.at(0)})));

    // Saving an empty list removes the key rather than storing an empty array.
    ResumeWork::saveAll({}, settings.defaults);
    QVERIFY(!settings.defaults.hasStoredValue(ResumeWork::settingsKey));
}

namespace {
// What loadAll hands over; none if it never does.
std::optional<QList<ResumeWorkEntry>> loaded(Core::UserDefaults &defaults)
{
    QObject context;
    std::optional<QList<ResumeWorkEntry>> entries;
    ResumeWork::loadAll(defaults, {}, &context,
                        [&entries](QList<ResumeWorkEntry> given) { entries = std::move(given); });
    (void)TestSupport::waitFor([&entries] { return entries.has_value(); });
    return entries;
}
} // namespace

void TestResumeWork::loadingKeepsOnlyWhatCanResumeAndConsumes()
{
    TestSupport::TempSettings settings;
    const QString folder = settings.tree.path(u"work"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString file = settings.tree.path(u"settings.json"_s);
    // Only the first entry stays. The others have a missing folder, a path to a file, a sudo
    // command, or an escape in the command; the last two folders exist but are dropped for their
    // commands.
    ResumeWork::saveAll({entry(folder, u"vim notes.txt"_s), entry(folder + u"/gone"_s, u"vim"_s),
                         entry(file, u"vim"_s), entry(folder + u"/"_s, u"sudo vim x"_s),
                         entry(folder + u"/."_s, u"vim a\u001b[31mb"_s)},
                        settings.defaults);
    const std::optional<QList<ResumeWorkEntry>> kept = loaded(settings.defaults);
    QVERIFY(kept);
    QCOMPARE(kept->size(), 1);
    QCOMPARE(kept->first().command, u"vim notes.txt"_s);
    // Loading consumes the key, so a second load gives an empty list rather than none.
    QVERIFY(!settings.defaults.hasStoredValue(ResumeWork::settingsKey));
    QCOMPARE(loaded(settings.defaults), std::optional(QList<ResumeWorkEntry>()));
}

void TestResumeWork::malformedStoreGivesNothing_data()
{
    QTest::addColumn<QByteArray>("stored");

    // Bad JSON, a non-array, a missing, fractional or oversized pgid, or non-string screen lines
    // each give an empty list.
    QTest::newRow("not JSON") << QByteArray("[{");
    QTest::newRow("an object") << QByteArray("{}");
    QTest::newRow("missing pgid") << QByteArray(
        R"([{"path":"/","command":"vim","screen":[],"at":1}])");
    QTest::newRow("screen of numbers")
        << QByteArray(R"([{"path":"/","command":"vim","screen":[1],"at":1,"pgid":2}])");
    QTest::newRow("fractional pgid")
        << QByteArray(R"([{"path":"/","command":"vim","screen":[],"at":1,"pgid":2.5}])");
    QTest::newRow("huge pgid") << QByteArray(
        R"([{"path":"/","command":"vim","screen":[],"at":1,"pgid":1e12}])");
}

void TestResumeWork::malformedStoreGivesNothing()
{
    QFETCH(QByteArray, stored);
    TestSupport::TempSettings settings;
    settings.defaults.setValue(ResumeWork::settingsKey, stored);
    QCOMPARE(loaded(settings.defaults), std::optional(QList<ResumeWorkEntry>()));
    // A malformed value is removed as well.
    QVERIFY(!settings.defaults.hasStoredValue(ResumeWork::settingsKey));
}

// A folder on a mount that stopped answering holds neither the start nor the others: the
// entries are handed over once the disk's wait gives up, that one kept, since its shell
// can start once its disk answers; a folder that answered as gone is left out.
void TestResumeWork::aFolderWhoseDiskDoesNotAnswerHoldsNothingUp()
{
    TestSupport::TempSettings settings;
    const QString folder = settings.tree.path(u"work"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString hung = u"/hung/mount"_s;
    ResumeWork::saveAll({entry(folder, u"vim a"_s), entry(hung, u"vim b"_s),
                         entry(folder + u"/gone"_s, u"vim c"_s)},
                        settings.defaults);
    // Every path but the hung one is answered at once; the hung one never is.
    const Core::DiskQuestionRunner run = [hung](const QString &path, QObject *,
                                                std::function<void()> work,
                                                std::function<void()> done) {
        if (path == hung)
            return;
        work();
        done();
    };
    std::function<void()> giveUp;
    QObject context;
    std::optional<QList<ResumeWorkEntry>> entries;
    // heldPatience puts into giveUp the call that ends the wait, so the test chooses when patience
    // runs out.
    ResumeWork::loadAll(
        settings.defaults, {}, &context,
        [&entries](QList<ResumeWorkEntry> given) { entries = std::move(given); }, run,
        TestSupport::heldPatience(&giveUp));
    // Nothing is handed over while the hung folder is unanswered.
    QVERIFY(!entries && giveUp);
    giveUp();
    QVERIFY(entries);
    QStringList kept;
    for (const ResumeWorkEntry &entry : std::as_const(*entries))
        kept.append(entry.path + u' ' + entry.command);
    // The hung folder's entry is kept, listed first, and the folder that answered as gone is
    // dropped.
    QCOMPARE(kept, (QStringList{hung + u" vim b"_s, folder + u" vim a"_s}));
}

VEL_TEST_MAIN_CORE(TestResumeWork)
#include "test_resume_work.moc"
