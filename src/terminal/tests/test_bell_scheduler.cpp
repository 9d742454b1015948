/*
 * Drives BellScheduler through scripted timelines of keystrokes, bells, output and notification
 * requests, and checks which notices are posted, at what time, with which body and event kind.
 * Timeline owns the scheduler and answers its callbacks. Its clock jumps straight to each due
 * time, and its screen text carries the time it was read, so a posted line shows both when it was
 * posted and when its body was taken. The remaining cases cover the delay setting, how a stored
 * delay is parsed, clearing while the session is on screen, unread marks with notifications off,
 * idle notices, and asking the same question again after typing.
 */
#include "terminal/bell_scheduler.h"

#include "app/app_settings.h"
#include "core/user_defaults.h"
#include "testsupport/test_main.h"

#include <QTemporaryDir>

using namespace Terminal;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The one session key every event of a timeline uses.
const QString bellKey = u"/home/user/project"_s;

// One thing that happens to the session at a time in milliseconds: "type", "bell",
// "output", "ask:<body>" or "done:<body>".
struct Event
{
    // Milliseconds after Timeline::start.
    int at;
    QString what;
};

// A scheduler whose timer fires exactly when asked and whose screen says the time, so
// that every posted body shows when it was read.
struct Timeline
{
    using TimePoint = BellScheduler::TimePoint;

    TimePoint start{1h};
    TimePoint now = start;
    // What the scheduler is told when it asks whether the session is on screen; a test sets it to
    // true to see it clear instead of post.
    bool onScreen = false;
    NotifySettings settings;
    QStringList posted;
    QList<TerminalNoticeEvent> noticeEvents;
    int removals = 0;
    int unreadChanges = 0;
    // The callbacks answer whether the session shows, read a body from the screen, record each
    // post as "<ms> <kind>:<body>" ("-" when there is no body) along with its event, count
    // removals and count unread changes.
    BellScheduler scheduler{{
        [this](const QString &) { return onScreen; },
        [this](const QString &) { return std::optional(QStringList{u"output at "_s + stamp()}); },
        [this](const QString &, TerminalNotifyKind kind, TerminalNoticeEvent event,
               const std::optional<QString> &body) {
            // For a bell posted 500 ms in whose body was read then, this gives "500 ask:output at
            // 500".
            posted.append(stamp() + u' ' + rawValue(kind) + u':' + body.value_or(u"-"_s));
            noticeEvents.append(event);
        },
        [this](const QString &) { ++removals; },
        [this] { ++unreadChanges; },
    }};

    QString stamp() const
    {
        // Time is stamped relative to start, so posted lines read from 0 whatever start is.
        return QString::number(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
    }

    void runUntil(int ms)
    {
        const TimePoint until = start + std::chrono::milliseconds(ms);
        // Fires each due entry up to and including until, in order. For example, runUntil(300)
        // with an entry due at 500 fires nothing and only moves now to 300.
        while (const std::optional<TimePoint> due = scheduler.nextDue()) {
            if (*due > until)
                break;
            // A due time already behind now fires at now, so the clock never runs backwards.
            now = std::max(now, *due);
            scheduler.fireDue(now);
        }
        // The clock ends at until even when nothing was due, so the next event is applied at its
        // own time.
        now = until;
    }

    void play(const QList<Event> &events, int endAt)
    {
        for (const Event &event : events) {
            // Events must be in time order. Entries due at or before an event's time fire before
            // the event is applied, so a request at 1000 comes after a timer due at 1000.
            runUntil(event.at);
            apply(event.what);
        }
        runUntil(endAt);
    }

    void apply(const QString &what)
    {
        // Maps each scripted name to one scheduler call. An unknown name fails the test rather
        // than being skipped.
        if (what == u"type")
            scheduler.userInput(bellKey, false);
        else if (what == u"bell")
            scheduler.bellReceived(bellKey, now, settings);
        else if (what == u"output")
            scheduler.outputArrived(bellKey, now, settings);
        else if (what.startsWith(u"ask:") || what.startsWith(u"done:"))
            scheduler.notifyRequestReceived(bellKey, request(what), now, settings);
        else
            QFAIL(qPrintable(u"unknown event "_s + what));
    }

    static TerminalNotifyRequest request(const QString &what)
    {
        // Splits at the first colon only: "ask:Allow?" gives the kind "ask" and the body "Allow?",
        // and "done:Recap: three files changed" keeps "Recap: three files changed" whole. The kind
        // must parse, because it is dereferenced.
        const qsizetype colon = what.indexOf(u':');
        TerminalNotifyRequest request;
        request.kind = *notifyKindFromRaw(what.left(colon));
        request.body = what.mid(colon + 1);
        return request;
    }
};

QList<Event> outputEvery100msUntil(int from, int until)
{
    QList<Event> events;
    // Both ends are included: (100, 2000) gives 20 outputs at 100, 200, …, 2000.
    for (int at = from; at <= until; at += 100)
        events.append({at, u"output"_s});
    return events;
}

// A program that sends a request of `kind` every 10 ms, each with a new body.
QList<Event> requestEvery10msUntil(const QString &kind, int until)
{
    QList<Event> events;
    // Bodies count in steps of 10 ms, so (…, 2990) gives 300 requests at 0 … 2990 with bodies
    // "step 0" … "step 299".
    for (int at = 0; at <= until; at += 10)
        events.append({at, kind + u":step "_s + QString::number(at / 10)});
    return events;
}

} // namespace

// Lets the event list be a column of the data-driven tests.
Q_DECLARE_METATYPE(QList<Event>)
Q_DECLARE_METATYPE(QList<Terminal::TerminalNoticeEvent>)

class TestBellScheduler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void schedulesNotifications_data();
    void schedulesNotifications();
    void delaysFollowTheSetting_data();
    void delaysFollowTheSetting();
    void eachNoticeNamesItsEvent_data();
    void eachNoticeNamesItsEvent();
    void storedDelayIsRead_data();
    void storedDelayIsRead();
    void lookingAtTheSessionClearsInsteadOfPosting();
    void disabledNotificationsStillMarkUnread();
    void idleIsAnnouncedOncePerSilence();
    void typingClearsAndAllowsTheSameQuestionAgain();
};

void TestBellScheduler::schedulesNotifications_data()
{
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<int>("endAt");
    QTest::addColumn<QStringList>("expected");

    // Typing arms bells. The bell at 0 is posted at 500 with the default 0.5 s delay, and the
    // bells at 300 and 600 add nothing.
    QTest::newRow("three bells 0.3 s apart give one notification")
        << QList<Event>{{0, u"type"_s}, {0, u"bell"_s}, {300, u"bell"_s}, {600, u"bell"_s}} << 3000
        << QStringList{u"500 ask:output at 500"_s};
    // A bell 1.2 s after the first is scheduled on its own: 1200 + 500 = 1700.
    QTest::newRow("a bell 1.2 s after the first is scheduled again")
        << QList<Event>{{0, u"type"_s}, {0, u"bell"_s}, {1200, u"bell"_s}} << 3000
        << QStringList{u"500 ask:output at 500"_s, u"1700 ask:output at 1700"_s};
    // Only the bell after the keystroke at 2000 counts, and it is posted at 2100 + 500 = 2600.
    QTest::newRow("bells before the first keystroke are ignored")
        << QList<Event>{{0, u"bell"_s}, {2000, u"type"_s}, {2100, u"bell"_s}} << 4000
        << QStringList{u"2600 ask:output at 2600"_s};
    // Output every 100 ms keeps pushing the bell back, but it is still posted at 1000, well before
    // the output stops at 2000.
    QTest::newRow("output pushes a plain bell no later than its limit")
        << QList<Event>{{0, u"type"_s}, {0, u"bell"_s}} + outputEvery100msUntil(100, 2000) << 3000
        << QStringList{u"1000 ask:output at 1000"_s};
    // A done request with a body is posted at its own time, 0, however much output follows.
    QTest::newRow("done with a body is posted at once, whatever follows")
        << QList<Event>{{0, u"done:Build finished"_s}} + outputEvery100msUntil(0, 500) << 1000
        << QStringList{u"0 done:Build finished"_s};
    // A question waits 0.3 s and is posted at 300, even though output keeps coming every 100 ms.
    QTest::newRow("ask with a body waits 0.3 s and is not pushed by output")
        << QList<Event>{{0, u"ask:Allow the edit?"_s}} + outputEvery100msUntil(100, 900) << 1000
        << QStringList{u"300 ask:Allow the edit?"_s};
    // The bell keeps its due time of 500, but it now carries the question's body instead of screen
    // text.
    QTest::newRow("ask request takes over a pending bell's body")
        << QList<Event>{{0, u"type"_s}, {0, u"bell"_s}, {100, u"ask:Proceed with the migration"_s}}
        << 2000 << QStringList{u"500 ask:Proceed with the migration"_s};
    // The done request is posted at once at 100, and the pending bell is never posted.
    QTest::newRow("done request replaces a pending bell")
        << QList<Event>{{0, u"type"_s}, {0, u"bell"_s}, {100, u"done:Tests passed"_s}} << 2000
        << QStringList{u"100 done:Tests passed"_s};
    // The bell at 2000 posts nothing, because the session sent a request earlier.
    QTest::newRow("a session that sends requests rings no plain bells")
        << QList<Event>{{0, u"type"_s}, {0, u"done:Ready"_s}, {2000, u"bell"_s}} << 4000
        << QStringList{u"0 done:Ready"_s};
    // One post a second carrying the latest body. At 1000 the timer fires before the request at
    // 1000 is applied, so the body is "step 99", from the request at 990. The last request, at
    // 2990, is posted at 3000.
    QTest::newRow("a flood of done requests is posted once a second, latest body")
        << requestEvery10msUntil(u"done"_s, 2990) << 5000
        << QStringList{u"0 done:step 0"_s, u"1000 done:step 99"_s, u"2000 done:step 199"_s,
                       u"3000 done:step 299"_s};
    // The first question is posted at 300 with "step 29", the last one before the timer fires, and
    // later ones follow a second apart. The last request, at 1990, gives "step 199" at 2300.
    QTest::newRow("a flood of questions is posted once a second")
        << requestEvery10msUntil(u"ask"_s, 1990) << 5000
        << QStringList{u"300 ask:step 29"_s, u"1300 ask:step 129"_s, u"2300 ask:step 199"_s};
    // Requests a full second apart are not held back by the once-a-second limit.
    QTest::newRow("two requests a second apart are both posted at once")
        << QList<Event>{{0, u"done:Built"_s}, {1000, u"done:Tested"_s}} << 3000
        << QStringList{u"0 done:Built"_s, u"1000 done:Tested"_s};
    // A body starting with "Recap:" posts nothing at all.
    QTest::newRow("a recap body is ignored")
        << QList<Event>{{0, u"done:Recap: three files changed"_s}} << 1000 << QStringList();
}

void TestBellScheduler::schedulesNotifications()
{
    QFETCH(QList<Event>, events);
    QFETCH(int, endAt);
    QFETCH(QStringList, expected);
    Timeline timeline;
    timeline.play(events, endAt);
    QCOMPARE(timeline.posted, expected);
}

void TestBellScheduler::delaysFollowTheSetting_data()
{
    // The delay is in seconds; the expected columns give the posting time in ms without output and
    // with output every 100 ms.
    QTest::addColumn<double>("delay");
    QTest::addColumn<QString>("withoutOutput");
    QTest::addColumn<QString>("withOutput");

    // With output the bell is posted later: a 0.5 s delay gives 1000 and 1.5 s gives 2000. A delay
    // of 3.0 s gives 3000 either way, as the next row shows.
    QTest::newRow("default") << 0.5 << u"500"_s << u"1000"_s;
    QTest::newRow("long") << 1.5 << u"1500"_s << u"2000"_s;
    QTest::newRow("longer than the cap") << 3.0 << u"3000"_s << u"3000"_s;
    // With no delay the bell is posted at 0 even while output follows.
    QTest::newRow("zero") << 0.0 << u"0"_s << u"0"_s;
}

void TestBellScheduler::delaysFollowTheSetting()
{
    QFETCH(double, delay);
    QFETCH(QString, withoutOutput);
    QFETCH(QString, withOutput);
    // Runs the same bell twice, once quiet and once with output until 4000. Each run must post
    // exactly once, and only the millisecond stamp before the first space is compared.
    for (const bool output : {false, true}) {
        Timeline timeline;
        timeline.settings.delay = delay;
        QList<Event> events{{0, u"type"_s}, {0, u"bell"_s}};
        if (output)
            events += outputEvery100msUntil(100, 4000);
        timeline.play(events, 5000);
        QCOMPARE(timeline.posted.size(), 1);
        QCOMPARE(timeline.posted.first().section(u' ', 0, 0), output ? withOutput : withoutOutput);
    }
}

void TestBellScheduler::eachNoticeNamesItsEvent_data()
{
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<QList<TerminalNoticeEvent>>("expected");
    using E = TerminalNoticeEvent;
    // A bell posts the Bell event. When a question gives a pending bell its body, the event
    // becomes Question.
    QTest::newRow("a plain bell is a bell, not a question")
        << QList<Event>{{0, u"type"_s}, {0, u"bell"_s}} << QList<E>{E::Bell};
    QTest::newRow("a question") << QList<Event>{{0, u"ask:Allow?"_s}} << QList<E>{E::Question};
    QTest::newRow("a bell whose body a question gave")
        << QList<Event>{{0, u"type"_s}, {0, u"bell"_s}, {100, u"ask:Allow?"_s}}
        << QList<E>{E::Question};
    QTest::newRow("finished") << QList<Event>{{0, u"done:Built"_s}} << QList<E>{E::Finished};
}

void TestBellScheduler::eachNoticeNamesItsEvent()
{
    QFETCH(QList<Event>, events);
    QFETCH(QList<TerminalNoticeEvent>, expected);
    Timeline timeline;
    timeline.play(events, 3000);
    QCOMPARE(timeline.noticeEvents, expected);
}

void TestBellScheduler::storedDelayIsRead_data()
{
    // The value stored under the delay key, and the delay NotifySettings::read gives back.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("delay");
    // An absent value falls back to the registered default.
    QTest::newRow("nothing stored: the default") << QVariant() << 0.5;
    QTest::newRow("a number") << QVariant(1.5) << 1.5;
    // A whole number is read as a delay too.
    QTest::newRow("a whole number") << QVariant(qint64(2)) << 2.0;
    // Negative numbers and values that are not numbers, including a text holding a number and a
    // Boolean, all read as 0.
    QTest::newRow("negative counts as 0") << QVariant(-3.0) << 0.0;
    QTest::newRow("a text counts as 0") << QVariant(u"1.5"_s) << 0.0;
    QTest::newRow("a Boolean counts as 0") << QVariant(true) << 0.0;
}

void TestBellScheduler::storedDelayIsRead()
{
    QFETCH(QVariant, stored);
    QFETCH(double, delay);
    // A fresh temporary folder gives an empty settings file. The defaults are registered before
    // the value is set, so an empty QVariant reads the registered default.
    QTemporaryDir folder;
    Core::UserDefaults defaults(folder.filePath(u"settings.json"_s));
    defaults.registerDefaults(App::Settings::registeredDefaults());
    defaults.setValue(App::Settings::terminalNotifyDelay.name(), stored);
    QCOMPARE(NotifySettings::read(defaults).delay, delay);
}

void TestBellScheduler::lookingAtTheSessionClearsInsteadOfPosting()
{
    Timeline timeline;
    timeline.play({{0, u"type"_s}, {0, u"bell"_s}}, 100);
    // After the bell at 0, the session is marked unread with Ask before anything is posted at 500.
    QCOMPARE(timeline.scheduler.unreadBells().value(bellKey), TerminalNotifyKind::Ask);
    // The user brings the application forward on this session before the bell is due.
    timeline.onScreen = true;
    // The bell at 200 and the pending one both come due while the session is on screen. Nothing is
    // posted, and both the unread mark and the pending list are cleared.
    timeline.play({{200, u"bell"_s}}, 3000);
    QVERIFY(timeline.posted.isEmpty());
    QVERIFY(timeline.scheduler.unreadBells().isEmpty());
    QVERIFY(timeline.scheduler.pendingBells().isEmpty());
}

void TestBellScheduler::disabledNotificationsStillMarkUnread()
{
    Timeline timeline;
    timeline.settings.enabled = false;
    // The done request at 100 replaces the pending bell. With notifications off nothing is posted,
    // but the unread mark still records Done.
    timeline.play({{0, u"type"_s}, {0, u"bell"_s}, {100, u"done:Built"_s}}, 3000);
    QVERIFY(timeline.posted.isEmpty());
    QCOMPARE(timeline.scheduler.unreadBells().value(bellKey), TerminalNotifyKind::Done);
}

void TestBellScheduler::idleIsAnnouncedOncePerSilence()
{
    Timeline timeline;
    const QSet<QString> busy{bellKey};
    // Passes true on the keystroke that starts the idle case, where the scripted "type" events
    // pass false.
    timeline.scheduler.userInput(bellKey, true);
    // Each round runs the timers 2 s ahead and then checks idle with the session counted busy, so
    // checks land at 2000, 4000 and so on.
    const auto checkEvery2sUntil = [&](int ms) {
        while (timeline.now - timeline.start < std::chrono::milliseconds(ms)) {
            timeline.runUntil(int((timeline.now - timeline.start) / 1ms) + 2000);
            timeline.scheduler.checkIdle(timeline.now, busy, timeline.settings);
        }
    };
    timeline.scheduler.outputArrived(bellKey, timeline.now, timeline.settings);
    checkEvery2sUntil(30000);
    // A single silence notice, posted at the 10000 ms check, with its body read at that moment.
    QCOMPARE(timeline.posted, QStringList{u"10000 ask:output at 10000"_s});
    QCOMPARE(timeline.noticeEvents, QList{TerminalNoticeEvent::Silence});

    // Output while the notice stands does not arm a second one.
    timeline.scheduler.outputArrived(bellKey, timeline.now, timeline.settings);
    // Another 30 s of silence after fresh output still posts nothing more.
    checkEvery2sUntil(60000);
    QCOMPARE(timeline.posted.size(), 1);

    // After the user answers, the next silence is announced again.
    timeline.scheduler.userInput(bellKey, true);
    timeline.scheduler.outputArrived(bellKey, timeline.now, timeline.settings);
    checkEvery2sUntil(80000);
    // A keystroke and then new output let the next silence be announced again.
    QCOMPARE(timeline.posted.size(), 2);

    // A threshold of 0 turns idle notices off.
    timeline.settings.idleThreshold = 0;
    // Even with a keystroke and output, a threshold of 0 keeps the count at 2 until 120 s.
    timeline.scheduler.userInput(bellKey, true);
    timeline.scheduler.outputArrived(bellKey, timeline.now, timeline.settings);
    checkEvery2sUntil(120000);
    QCOMPARE(timeline.posted.size(), 2);
}

void TestBellScheduler::typingClearsAndAllowsTheSameQuestionAgain()
{
    Timeline timeline;
    timeline.play({{0, u"ask:Overwrite the file?"_s}}, 1000);
    // The same question again at 1000, while the first is still unread, is not posted a second
    // time.
    timeline.play({{1000, u"ask:Overwrite the file?"_s}}, 2000);
    QCOMPARE(timeline.posted.size(), 1);

    timeline.play({{2000, u"type"_s}}, 2100);
    QVERIFY(timeline.scheduler.unreadBells().isEmpty());
    // The keystroke clears the unread mark and removes the posted notice exactly once.
    QCOMPARE(timeline.removals, 1);
    // Once cleared, the same question posts again.
    timeline.play({{3000, u"ask:Overwrite the file?"_s}}, 4000);
    QCOMPARE(timeline.posted.size(), 2);
}

VEL_TEST_MAIN_CORE(TestBellScheduler)
#include "test_bell_scheduler.moc"
