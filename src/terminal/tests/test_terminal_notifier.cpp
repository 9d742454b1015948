/*
 * Tests TerminalNotifier and its free helpers: cleaning notification bodies, mapping sound
 * settings to sound names, posting notices through a fake desktop-notification service, routing
 * clicks back to a session folder, removing one folder's notices, listing available sounds and
 * building readiness warnings. The fake records each posted notice and can click one by its
 * position, counted from 1. This lets each test post notices and then inspect titles, bodies,
 * sounds and the sessionActivated signal.
 */
#include "terminal/terminal_notifier.h"

#include "platform/fake_desktop_notifications.h"

#include "testsupport/temp_settings.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>

using namespace Terminal;
using namespace Qt::StringLiterals;

class TestTerminalNotifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void makesBodiesSafe_data();
    void makesBodiesSafe();
    void mapsSoundSettings_data();
    void mapsSoundSettings();
    void summaryFollowsTheEventAndSoundTheKind();
    void escapesWhileTheServerHasNotAnswered();
    void aClickBringsItsFolder();
    void removesOnlyTheFoldersNotifications();
    void offersTheSoundThemesSoundsElseTheFallbacks();
    void warnsForEveryReadinessButReady();
};

// Rows: with markup on, <, > and & become entities. ESC, BEL, DEL and C1 controls are dropped, but
// the printable rest of an escape sequence, such as "[31m", is kept. CR, LF and tab become spaces,
// and direction isolates and overrides are removed. The 500-character cap is applied before
// escaping, so 600 '<' become 500 "&lt;". The cap counts code points, so 499 x plus two emoji keep
// one emoji.
void TestTerminalNotifier::makesBodiesSafe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("expected");

    QTest::newRow("markup escaped")
        << u"a < b && c > d"_s << true << u"a &lt; b &amp;&amp; c &gt; d"_s;
    QTest::newRow("link cannot be made") << u"<a href=\"https://x.test\">open</a>"_s << true
                                         << u"&lt;a href=\"https://x.test\"&gt;open&lt;/a&gt;"_s;
    QTest::newRow("plain server gets the text") << u"a < b & c"_s << false << u"a < b & c"_s;
    QTest::newRow("escape sequences and bells dropped")
        << u"\x1b[31mred\x1b[0m\a done\x7f\u009b"_s << false << u"[31mred[0m done"_s;
    QTest::newRow("line breaks and tabs become spaces")
        << u"one\ntwo\tthree\r"_s << false << u"one two three "_s;
    QTest::newRow("direction controls go") << u"\u2068a\u2069\u2069\u202Eb"_s << false << u"ab"_s;
    QTest::newRow("capped at 500 characters before escaping")
        << QString(600, u'<') << true << QString(500, u'<').replace(u"<"_s, u"&lt;"_s);
    QTest::newRow("characters outside the basic plane count once")
        << QString(499, u'x') + u"😀😀"_s << false << QString(499, u'x') + u"😀"_s;
    QTest::newRow("empty stays empty") << QString() << true << QString();
}

void TestTerminalNotifier::makesBodiesSafe()
{
    QFETCH(QString, text);
    QFETCH(bool, markup);
    QFETCH(QString, expected);
    QCOMPARE(notificationBodyText(text, markup), expected);
}

// "none" maps to an empty name (no sound), "default" and "Glass" map to fixed theme sound names,
// and any other name passes through unchanged.
void TestTerminalNotifier::mapsSoundSettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none is silence") << u"none"_s << QString();
    QTest::newRow("default") << u"default"_s << u"message-new-instant"_s;
    QTest::newRow("Glass") << u"Glass"_s << u"complete"_s;
    QTest::newRow("theme name") << u"bell"_s << u"bell"_s;
}

void TestTerminalNotifier::mapsSoundSettings()
{
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    QCOMPARE(notificationSoundName(setting), expected);
}

void TestTerminalNotifier::summaryFollowsTheEventAndSoundTheKind()
{
    TestSupport::TempSettings settings;
    settings.defaults.setValue(u"terminalNotifySound"_s, u"none"_s);
    Platform::FakeDesktopNotifications desktop;
    TerminalNotifier notifier(desktop, settings.defaults);

    // The newline in "app\n" becomes a space, which is why the expected title has two spaces
    // before the dash; with no body, the event's phrase is used as the body.
    notifier.post(u"/w/app"_s, u"app\n"_s, std::nullopt, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Question);
    notifier.post(u"/w/app"_s, u"app"_s, u"Tests <passed>"_s, TerminalNotifyKind::Done,
                  TerminalNoticeEvent::Finished);
    notifier.post(u"/w/app"_s, u"app"_s, u"make\x0e done"_s, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Bell);
    notifier.post(u"/w/app"_s, u"app"_s, std::nullopt, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Silence);
    QCOMPARE(desktop.notices().size(), 4);
    const Platform::DesktopNotice ask = desktop.notices().at(0);
    QCOMPARE(ask.title, u"app  — Waiting for your confirmation"_s);
    QCOMPARE(ask.body, u"Waiting for your confirmation"_s);
    QCOMPARE(ask.soundName, QString());
    const Platform::DesktopNotice done = desktop.notices().at(1);
    QCOMPARE(done.title, u"app — Finished"_s);
    QCOMPARE(done.body, u"Tests &lt;passed&gt;"_s);
    // The Done kind gets "complete" even though the setting is "none", while the Ask notice stays
    // silent.
    QCOMPARE(done.soundName, u"complete"_s);
    // A plain bell is no question, and silence is neither.
    QCOMPARE(desktop.notices().at(2).title, u"app — The terminal rang the bell"_s);
    // The SO control (0x0e) is dropped from the body.
    QCOMPARE(desktop.notices().at(2).body, u"make done"_s);
    QCOMPARE(desktop.notices().at(3).title, u"app — No output for a while"_s);

    // A folder's name turns no heading around.
    notifier.post(u"/w/שלום"_s, u"שלום\u202E"_s, std::nullopt, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Bell);
    // The override U+202E is removed, and the Hebrew name is wrapped in U+2068 and U+2069
    // isolates; the plain "app" titles above carry no isolates.
    QCOMPARE(desktop.notices().at(4).title, u"\u2068שלום\u2069 — The terminal rang the bell"_s);
}

// Without an answer about capabilities, bodies are escaped as though the server took markup; a
// capability list without markup gets the plain text.
void TestTerminalNotifier::escapesWhileTheServerHasNotAnswered()
{
    TestSupport::TempSettings settings;
    Platform::FakeDesktopNotifications desktop;
    TerminalNotifier notifier(desktop, settings.defaults);
    desktop.setCapabilities(std::nullopt);
    notifier.post(u"/w"_s, u"w"_s, u"<b>"_s, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Question);
    desktop.setCapabilities(QStringList{u"body"_s});
    notifier.post(u"/w"_s, u"w"_s, u"<b>"_s, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Question);
    QCOMPARE(desktop.notices().at(0).body, u"&lt;b&gt;"_s);
    QCOMPARE(desktop.notices().at(1).body, u"<b>"_s);
}

// click(2) picks the second posted notice, so the activation carries /w/b; an id the notifier
// never posted emits nothing.
void TestTerminalNotifier::aClickBringsItsFolder()
{
    TestSupport::TempSettings settings;
    Platform::FakeDesktopNotifications desktop;
    TerminalNotifier notifier(desktop, settings.defaults);
    QSignalSpy activated(&notifier, &TerminalNotifier::sessionActivated);
    notifier.post(u"/w/a"_s, u"a"_s, std::nullopt, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Question);
    notifier.post(u"/w/b"_s, u"b"_s, std::nullopt, TerminalNotifyKind::Done,
                  TerminalNoticeEvent::Finished);
    desktop.click(2);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first().first().toString(), u"/w/b"_s);
    // Someone else's notice: the service reports it, nothing happens.
    Q_EMIT desktop.activated(77);
    QCOMPARE(activated.size(), 1);
}

// Folders must match exactly: removing /w/a drops notices 1 and 3 but keeps /w/ab, and clicks on
// removed notices emit nothing.
void TestTerminalNotifier::removesOnlyTheFoldersNotifications()
{
    TestSupport::TempSettings settings;
    Platform::FakeDesktopNotifications desktop;
    TerminalNotifier notifier(desktop, settings.defaults);
    QSignalSpy activated(&notifier, &TerminalNotifier::sessionActivated);
    notifier.post(u"/w/a"_s, u"a"_s, std::nullopt, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Question);
    notifier.post(u"/w/ab"_s, u"ab"_s, std::nullopt, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Question);
    notifier.post(u"/w/a"_s, u"a"_s, u"again"_s, TerminalNotifyKind::Ask,
                  TerminalNoticeEvent::Question);
    notifier.removeDelivered(u"/w/a"_s);
    desktop.click(1);
    desktop.click(3);
    QCOMPARE(activated.size(), 0);
    desktop.click(2);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first().first().toString(), u"/w/ab"_s);
}

// Names from all theme folders are merged without extensions and duplicates, and come back sorted:
// "message" exists in both folders but is listed once. If no folder has sounds, a fixed list of 14
// fallbacks is returned.
void TestTerminalNotifier::offersTheSoundThemesSoundsElseTheFallbacks()
{
    TestSupport::TempTree tree;
    const QString local = tree.folder(u"local/stereo"_s);
    const QString system = tree.folder(u"system/stereo"_s);
    tree.file(u"local/stereo/message.oga"_s);
    tree.file(u"system/stereo/complete.oga"_s);
    tree.file(u"system/stereo/message.ogg"_s);
    QCOMPARE(availableNotificationSounds({local, system}),
             (QStringList{u"complete"_s, u"message"_s}));

    const QStringList fallback = availableNotificationSounds({tree.folder(u"empty"_s)});
    QCOMPARE(fallback.size(), 14);
    QCOMPARE(fallback.first(), u"Basso"_s);
    QVERIFY(fallback.contains(u"Glass"_s));
}

// Every state except Ready gives a non-empty message with the {0} placeholder filled in; the
// Denied message names the application.
void TestTerminalNotifier::warnsForEveryReadinessButReady()
{
    using Platform::NotificationReadiness;
    QVERIFY(notificationReadinessMessage(NotificationReadiness::Ready, u"Velmora"_s).isEmpty());
    for (const auto readiness :
         {NotificationReadiness::NotDetermined, NotificationReadiness::Denied,
          NotificationReadiness::AlertsOff, NotificationReadiness::Unavailable}) {
        const QString message = notificationReadinessMessage(readiness, u"Velmora"_s);
        QVERIFY(!message.isEmpty());
        QVERIFY(!message.contains(u"{0}"_s));
    }
    QVERIFY(notificationReadinessMessage(NotificationReadiness::Denied, u"Velmora"_s)
                .contains(u"Velmora"_s));
}

VEL_TEST_MAIN_CORE(TestTerminalNotifier)
#include "test_terminal_notifier.moc"
