/*
 * Tests the text handling behind terminal notifications: parsing notify payloads, classifying text
 * as Ask or Done, suppressing repeats per folder and kind, choosing folders that have gone idle,
 * and cleaning screen lines down to a last line or a question of bounded length. Most slots pair a
 * *_data table with a slot that calls one free function and compares its result. The two state
 * tests drive TerminalNotifyState directly, filling its public sets and map before calling
 * shouldNotify or idleCandidates.
 */
#include "terminal/notify_request.h"
#include "terminal/notify_state.h"
#include "terminal/screen_text.h"

#include "optional_text.h"
#include "testsupport/test_main.h"

using namespace Terminal;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// The enum needs a metatype so it can be used as a QTest column.
Q_DECLARE_METATYPE(Terminal::TerminalNotifyKind)

class TestNotifyText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesPayloads_data();
    void parsesPayloads();
    void classifiesText_data();
    void classifiesText();
    void suppressesRepeatedNotifications();
    void choosesIdleFolders();
    void cleansScreenLines_data();
    void cleansScreenLines();
    void findsTheLastMeaningfulLines();
    void recognisesOptionLines_data();
    void recognisesOptionLines();
    void extractsQuestions_data();
    void extractsQuestions();
    void truncatesAtGraphemes();
    void recognisesRecapLines_data();
    void recognisesRecapLines();
};

void TestNotifyText::parsesPayloads_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<OptionalText>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<TerminalNotifyKind>("kind");
    const auto ask = TerminalNotifyKind::Ask;
    const auto done = TerminalNotifyKind::Done;
    // A payload must start with exactly "notify;": the word alone, an empty string or a
    // capitalised word is rejected.
    QTest::newRow("word alone") << u"notify"_s << false << OptionalText() << u""_s << ask;
    QTest::newRow("empty") << u""_s << false << OptionalText() << u""_s << ask;
    QTest::newRow("word is case-sensitive")
        << u"Notify;a;b"_s << false << OptionalText() << u""_s << ask;
    // "notify;" alone is valid, with no title, an empty body and kind Ask.
    QTest::newRow("empty fields") << u"notify;"_s << true << OptionalText() << u""_s << ask;
    // Fields are title, body and an optional kind word; the kind word matches in any case.
    QTest::newRow("kind word in any case")
        << u"notify;Claude;Task complete;DONE"_s << true << OptionalText(u"Claude"_s)
        << u"Task complete"_s << done;
    // An unknown last word is not a kind, so it stays in the body with its semicolon, and the
    // expected kind is Done.
    QTest::newRow("other last word stays in the body")
        << u"notify;Claude;Task complete;later"_s << true << OptionalText(u"Claude"_s)
        << u"Task complete;later"_s << done;
    // An empty title gives no title, and inner semicolons stay in the body once the final "ask" is
    // taken as the kind.
    QTest::newRow("semicolons in the body")
        << u"notify;;a;b;ask"_s << true << OptionalText() << u"a;b"_s << ask;
    QTest::newRow("kind without body")
        << u"notify;T;ask"_s << true << OptionalText(u"T"_s) << u""_s << ask;
}

void TestNotifyText::parsesPayloads()
{
    QFETCH(QString, payload);
    QFETCH(bool, valid);
    // Rows marked invalid stop after the has_value check, so their other columns are placeholders.
    const std::optional<TerminalNotifyRequest> request =
        TerminalNotifyRequest::fromOscPayload(payload);
    QCOMPARE(request.has_value(), valid);
    if (!valid)
        return;
    QFETCH(OptionalText, title);
    QFETCH(QString, body);
    QFETCH(TerminalNotifyKind, kind);
    QCOMPARE(request->title, title);
    QCOMPARE(request->body, body);
    QCOMPARE(request->kind, kind);
}

void TestNotifyText::classifiesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TerminalNotifyKind>("kind");
    // Text that has both an asking and a done word counts as Ask.
    QTest::newRow("asking wins") << u"Approve the change, then we are done"_s
                                 << TerminalNotifyKind::Ask;
    QTest::newRow("done word") << u"All set."_s << TerminalNotifyKind::Done;
    QTest::newRow("japanese done") << u"ビルドが完了しました"_s << TerminalNotifyKind::Done;
    QTest::newRow("japanese ask") << u"実行を許可しますか"_s << TerminalNotifyKind::Ask;
    // Text with neither kind of word defaults to Ask.
    QTest::newRow("neither") << u"Hello"_s << TerminalNotifyKind::Ask;
}

void TestNotifyText::classifiesText()
{
    QFETCH(QString, text);
    QFETCH(TerminalNotifyKind, kind);
    QCOMPARE(classifyNotifyText(text), kind);
}

void TestNotifyText::suppressesRepeatedNotifications()
{
    TerminalNotifyState state;
    const QString folder = u"/w"_s;
    QVERIFY(state.shouldNotify(folder, TerminalNotifyKind::Ask, u"Proceed?"_s));
    // The same folder and kind with text that differs only in bullet, spacing and case counts as a
    // repeat and is suppressed.
    QVERIFY(!state.shouldNotify(folder, TerminalNotifyKind::Ask, u"  ● proceed?  "_s));
    QVERIFY(state.shouldNotify(folder, TerminalNotifyKind::Done, u"Proceed?"_s));
    QVERIFY(state.shouldNotify(u"/other"_s, TerminalNotifyKind::Done, u"Proceed?"_s));
    // No text at all still notifies, while an empty string does not.
    QVERIFY(state.shouldNotify(folder, TerminalNotifyKind::Ask, std::nullopt));
    QVERIFY(!state.shouldNotify(folder, TerminalNotifyKind::Ask, QString()));
    // Box-drawing dashes, em dashes, newlines and the middle dot each become a single space.
    QCOMPARE(normalizedNotifyText(u"a ─ b—c\n・d"_s), u"a b c d"_s);
}

void TestNotifyText::choosesIdleFolders()
{
    TerminalNotifyState state;
    const QString folder = u"/w"_s;
    // The start is set one hour in so that seconds can be added to it.
    const TerminalNotifyState::TimePoint start{1h};
    state.idleArmed = {folder};
    state.engaged = {folder};
    state.lastOutputAt.insert(folder, start);
    const QSet<QString> running{folder};

    // A folder qualifies once it is armed, engaged, running and silent for at least the threshold:
    // 10s does, 9s does not.
    QCOMPARE(state.idleCandidates(start + 10s, running, 10s), QStringList{folder});
    QVERIFY(state.idleCandidates(start + 9s, running, 10s).isEmpty());
    // A threshold of zero yields no candidates, and neither does an empty running set.
    QVERIFY(state.idleCandidates(start + 60s, running, 0s).isEmpty());
    QVERIFY(state.idleCandidates(start + 60s, {}, 10s).isEmpty());
    // Already notified, a precise signaler or no longer engaged: each alone excludes the folder.
    state.idleNotified.insert(folder);
    QVERIFY(state.idleCandidates(start + 60s, running, 10s).isEmpty());
    state.idleNotified.clear();
    state.preciseSignaler.insert(folder);
    QVERIFY(state.idleCandidates(start + 60s, running, 10s).isEmpty());
    state.preciseSignaler.clear();
    state.engaged.clear();
    QVERIFY(state.idleCandidates(start + 60s, running, 10s).isEmpty());
}

void TestNotifyText::cleansScreenLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptionalText>("cleaned");
    // cleanScreenLine gives nullopt for frames, bars, bare bullets and hint lines, the hints
    // matched in any case.
    QTest::newRow("frame corners") << u"╭────╮"_s << OptionalText();
    QTest::newRow("two bars") << u"│ │"_s << OptionalText();
    QTest::newRow("bullet and space") << u"● "_s << OptionalText();
    QTest::newRow("hint line") << u"? for shortcuts"_s << OptionalText();
    QTest::newRow("hint in other case") << u"Press Ctrl+C again"_s << OptionalText();
    // A bare number counts as content once the leading glyph is removed.
    QTest::newRow("number is enough") << u"⏺ 42"_s << OptionalText(u"42"_s);
    // The outer bars are trimmed, but the unlisted ❯ glyph stays.
    QTest::newRow("unlisted glyph stays") << u"│ ❯ Yes │"_s << OptionalText(u"❯ Yes"_s);
    // Only the leading bullet is removed; inner dashes stay.
    QTest::newRow("bullets only at the start") << u"- a - b"_s << OptionalText(u"a - b"_s);
}

void TestNotifyText::cleansScreenLines()
{
    QFETCH(QString, line);
    QFETCH(OptionalText, cleaned);
    QCOMPARE(cleanScreenLine(line), cleaned);
}

void TestNotifyText::findsTheLastMeaningfulLines()
{
    const QStringList lines{u"a"_s, QString(), u"b"_s, u"c"_s, u"────"_s};
    // With a count of 2 the last two meaningful lines are joined by a space, skipping the trailing
    // rule; asking for 5 still yields "b c", so "a" above the empty line is not joined.
    QCOMPARE(lastMeaningfulLine(lines, 2, 180), OptionalText(u"b c"_s));
    QCOMPARE(lastMeaningfulLine(lines, 5, 180), OptionalText(u"b c"_s));
    QCOMPARE(lastMeaningfulLine(lines, 1, 180), OptionalText(u"c"_s));
    // Only frames and empty lines give nullopt.
    QCOMPARE(lastMeaningfulLine({u"╭╮"_s, QString()}, 2, 180), OptionalText());
}

void TestNotifyText::recognisesOptionLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("option");
    // An option line needs leading digits, then a dot or a closing parenthesis (full-width forms
    // count), then text; digits alone fail.
    QTest::newRow("dot") << u"1. Yes"_s << true;
    QTest::newRow("parenthesis") << u"2) No"_s << true;
    QTest::newRow("full-width") << u"３．はい"_s << true;
    QTest::newRow("no mark") << u"1 Yes"_s << false;
    QTest::newRow("no number") << u"Yes."_s << false;
    QTest::newRow("mark first") << u". Yes"_s << false;
    QTest::newRow("number alone") << u"12"_s << false;
}

void TestNotifyText::recognisesOptionLines()
{
    QFETCH(QString, text);
    QFETCH(bool, option);
    QCOMPARE(isOptionLine(text), option);
}

void TestNotifyText::extractsQuestions_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<OptionalText>("question");
    // A specific question right above the options is returned alone.
    QTest::newRow("specific question above options")
        << QStringList{u"Do you want to make this edit to app.js?"_s, u"│ ❯ 1. Yes"_s, u"  2. No"_s}
        << OptionalText(u"Do you want to make this edit to app.js?"_s);
    // A generic question gets the line above as context, joined by a full-width colon.
    QTest::newRow("generic question takes context")
        << QStringList{u"Run the migration now"_s, u"Proceed?"_s}
        << OptionalText(u"Run the migration now：Proceed?"_s);
    // A numbered option ending in a question mark is skipped in favour of the line above it.
    QTest::newRow("option ending in a question mark is skipped")
        << QStringList{u"Ready?"_s, u"1. Continue?"_s} << OptionalText(u"Ready?"_s);
    QTest::newRow("generic question at the top stays alone")
        << QStringList{u"Continue?"_s, u"1. Yes"_s} << OptionalText(u"Continue?"_s);
    QTest::newRow("full-width question mark") << QStringList{u"変更を保存"_s, u"続けますか？"_s}
                                              << OptionalText(u"変更を保存：続けますか？"_s);
    QTest::newRow("no question") << QStringList{u"all done"_s, u"$"_s} << OptionalText();
}

void TestNotifyText::extractsQuestions()
{
    QFETCH(QStringList, lines);
    QFETCH(OptionalText, question);
    // 40 and 180 are passed to extractQuestion for every row; the rows only reach the second limit
    // through the truncation test below.
    QCOMPARE(extractQuestion(lines, 40, 180), question);
}

void TestNotifyText::truncatesAtGraphemes()
{
    // 179 a, a space, 19 b and ? make 200 characters; at a limit of 180 the cut falls at the
    // space, giving 179 a and an ellipsis.
    const QString question = QString(179, QLatin1Char('a')) + QLatin1Char(' ') +
                             QString(19, QLatin1Char('b')) + QLatin1Char('?');
    const QString truncated = truncatedText(question, 180);
    QCOMPARE(truncated, QString(179, QLatin1Char('a')) + QChar(0x2026));
    // Text of exactly the limit is returned unchanged, with no ellipsis.
    QCOMPARE(truncatedText(QString(180, QLatin1Char('x')), 180), QString(180, QLatin1Char('x')));
    // A flag is two code points but one character: it is kept whole.
    const QString flags = u"🇯🇵🇯🇵🇯🇵"_s;
    QCOMPARE(truncatedText(flags, 2), u"🇯🇵🇯🇵"_s + QChar(0x2026));
    QCOMPARE(truncatedText(flags, 3), flags);
}

void TestNotifyText::recognisesRecapLines_data()
{
    QTest::addColumn<OptionalText>("text");
    QTest::addColumn<bool>("recap");
    // "recap" must stand as a whole word in any case, after a bullet or before a colon, or as the
    // Japanese form.
    QTest::newRow("bullet and colon") << OptionalText(u"● Recap: tests pass"_s) << true;
    QTest::newRow("japanese") << OptionalText(u"リキャップ：完了"_s) << true;
    QTest::newRow("word alone") << OptionalText(u"  recap  "_s) << true;
    // A longer word or a digit right after the word is rejected, as are no text and text that is
    // only a bullet.
    QTest::newRow("longer word") << OptionalText(u"recapitulate"_s) << false;
    QTest::newRow("digit after") << OptionalText(u"recap2"_s) << false;
    QTest::newRow("none") << OptionalText() << false;
    QTest::newRow("only trimmed") << OptionalText(u"● "_s) << false;
}

void TestNotifyText::recognisesRecapLines()
{
    QFETCH(OptionalText, text);
    QFETCH(bool, recap);
    QCOMPARE(isRecapLine(text), recap);
}

// The Q_OBJECT class is declared in this .cpp, so its .moc file is included after the main macro.
VEL_TEST_MAIN_CORE(TestNotifyText)
#include "test_notify_text.moc"
