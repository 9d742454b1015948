/*
 * Tests the input-source layer through FakeInputSources and through the fcitx5 and IBus D-Bus
 * backends. The fake checks the selection rules: switching to ASCII prefers a selectable US
 * layout, and a Japanese mode returns to the mode that was left. The backends run against fakes of
 * fcitx5's controller on the session bus and of the IBus daemon on a private dbus-daemon. The IBus
 * fake is found through the address file named after the machine id and display. Environment
 * variables changed for a test are put back as they were, unsetting those that were unset.
 */
#include "platform/fake_input_sources.h"

#include "../linux/dbus_input_sources.h"

#include "testsupport/test_main.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <sys/stat.h>

using namespace Platform;

namespace {

// Registering this name on the session bus is what makes makeDesktopInputSources report fcitx5.
const QString fcitx5Service = QStringLiteral("org.fcitx.Fcitx5");

// A selectable keyboard layout. It is ASCII-capable unless the second argument says otherwise, and
// its language is always "en".
InputSource layout(const QString &id, bool ascii = true)
{
    return {id, InputSourceKind::KeyboardLayout, true, ascii, {QStringLiteral("en")}};
}

// A selectable input mode that is never ASCII-capable, in Japanese unless another language is
// given.
InputSource mode(const QString &id, const QString &language = QStringLiteral("ja"))
{
    return {id, InputSourceKind::InputMode, true, false, {language}};
}

} // namespace

// Outside any unnamed namespace, so that D-Bus finds the types by the names moc writes.
// One entry of an fcitx5 group: the input method and its layout.
struct GroupItem
{
    QString name;
    QString layout;
};

// One installed fcitx5 input method as AvailableInputMethods lists it.
struct AvailableMethod
{
    QString uniqueName;
    QString language;
};

// Marshalled as a two-string structure. The field order must match the matching operator>>.
QDBusArgument &operator<<(QDBusArgument &argument, const GroupItem &item)
{
    argument.beginStructure();
    argument << item.name << item.layout;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, GroupItem &item)
{
    argument.beginStructure();
    argument >> item.name >> item.layout;
    argument.endStructure();
    return argument;
}

// Writes seven fields: the unique name twice, three empty strings, the language and false.
// operator>> below must read the same seven in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const AvailableMethod &method)
{
    argument.beginStructure();
    argument << method.uniqueName << method.uniqueName << QString() << QString() << QString()
             << method.language << false;
    argument.endStructure();
    return argument;
}

// Reads the seven fields written above, keeping only the first and the sixth and discarding the
// rest.
const QDBusArgument &operator>>(const QDBusArgument &argument, AvailableMethod &method)
{
    QString ignored;
    bool configurable = false;
    argument.beginStructure();
    argument >> method.uniqueName >> ignored >> ignored >> ignored >> ignored >> method.language >>
        configurable;
    argument.endStructure();
    return argument;
}

// Both types need these declarations before qDBusRegisterMetaType can register them and their
// lists.
Q_DECLARE_METATYPE(GroupItem)
Q_DECLARE_METATYPE(AvailableMethod)

namespace {

// The part of fcitx5's controller the backend uses, with a group of three entries.
class FakeFcitxController : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
public:
    // Holds the name SetCurrentIM last set. It starts at a non-ASCII mode, so the first
    // switchToASCII has work to do.
    QString current = QStringLiteral("mozc");

public Q_SLOTS:
    QString CurrentInputMethod() { return current; }
    QString CurrentInputMethodGroup() { return QStringLiteral("Default"); }
    // Fills the entries only for "Default", the group CurrentInputMethodGroup reports. The order
    // is ru, mozc, us, which the test expects back as enabledSources. It answers "us" whatever the
    // group.
    QString InputMethodGroupInfo(const QString &group, QList<GroupItem> &items)
    {
        if (group == QLatin1String("Default"))
            items = {{QStringLiteral("keyboard-ru"), {}},
                     {QStringLiteral("mozc"), {}},
                     {QStringLiteral("keyboard-us"), {}}};
        return QStringLiteral("us");
    }
    QList<AvailableMethod> AvailableInputMethods()
    {
        return {{QStringLiteral("keyboard-us"), QStringLiteral("en")},
                {QStringLiteral("keyboard-ru"), QStringLiteral("ru")},
                {QStringLiteral("mozc"), QStringLiteral("ja")}};
    }
    // The backend's switches land here, so the test reads controller.current to see what was
    // selected.
    void SetCurrentIM(const QString &name) { current = name; }
};

// An IBus engine description as the daemon serialises it.
QVariant engineValue(const QString &name)
{
    // Language and layout come from the name's prefix. For example, "xkb:ru::rus" gives ru and ru,
    // "xkb:us::eng" gives en and us, and "mozc-jp" gives ja and default.
    const bool russian = name.startsWith(QLatin1String("xkb:ru"));
    const bool layout = name.startsWith(QLatin1String("xkb:"));
    const QString language = russian  ? QStringLiteral("ru")
                             : layout ? QStringLiteral("en")
                                      : QStringLiteral("ja");
    const QString xkb = russian  ? QStringLiteral("ru")
                        : layout ? QStringLiteral("us")
                                 : QStringLiteral("default");
    QDBusArgument argument;
    argument.beginStructure();
    argument << QStringLiteral("IBusEngineDesc") << QVariantMap() << name << name << QString()
             << language << QString() << QString() << QString() << xkb << uint(0);
    // Seven empty strings follow the uint, closing the structure.
    for (int field = 0; field < 7; ++field)
        argument << QString();
    argument.endStructure();
    return QVariant::fromValue(argument);
}

// The part of the IBus daemon the backend uses. It runs in a thread of its own: the
// backend waits for answers without turning the event loop.
class FakeIBus : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.IBus")
    Q_PROPERTY(QDBusVariant GlobalEngine READ globalEngine)
    // As the daemon does: the preloaded engines a panel wrote are readable only as the
    // engines it holds; "PreloadEngines" itself can be written and never read.
    Q_PROPERTY(QVariantList ActiveEngines READ activeEngines)
public:
    // Atomic because the test thread sets these while the fake's own thread reads them. When set,
    // GlobalEngine answers a plain string instead of an engine structure.
    std::atomic<bool> malformed = false;
    // When cleared, ActiveEngines is empty, as for a daemon that has no engines preloaded by a
    // panel.
    std::atomic<bool> panelPreloaded = true;
    QString global() const
    {
        // The mutex is needed because SetGlobalEngine runs on the fake's thread while the test
        // reads global() from its own.
        const QMutexLocker lock(&m_mutex);
        return m_global;
    }

    QDBusVariant globalEngine() const
    {
        if (malformed)
            return QDBusVariant(QVariant(QStringLiteral("not an engine")));
        return QDBusVariant(engineValue(global()));
    }
    // Returns three engines in a fixed order: ru, mozc-jp, us. The test expects the same order
    // from enabledSources.
    QVariantList activeEngines()
    {
        if (!panelPreloaded)
            return {};
        return GetEnginesByNames({QStringLiteral("xkb:ru::rus"), QStringLiteral("mozc-jp"),
                                  QStringLiteral("xkb:us::eng")});
    }

public Q_SLOTS:
    QVariantList GetEnginesByNames(const QStringList &names)
    {
        QVariantList engines;
        for (const QString &name : names)
            engines.append(engineValue(name));
        return engines;
    }
    void SetGlobalEngine(const QString &name)
    {
        const QMutexLocker lock(&m_mutex);
        m_global = name;
    }

private:
    mutable QMutex m_mutex;
    QString m_global = QStringLiteral("mozc-jp");
};

} // namespace

class TestInputSources : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void switchingToASCIIPrefersTheUSLayout_data();
    void switchingToASCIIPrefersTheUSLayout();
    void kanaReturnsToTheModeReplaced();
    void nothingToSwitchToDoesNothing();
    void latinLayouts_data();
    void latinLayouts();
    void fcitx5ControllerIsReadAndSwitched();
    void ibusDaemonIsReadAndSwitched();
    void ibusWithoutAPanelReadsItsSettings();
    void ibusAddressFileIsReadWithBounds_data();
    void ibusAddressFileIsReadWithBounds();
    void nullBackendIsHarmless();
};

// In each row mozc is current. The expected ID is the layout switchToASCII must pick.
void TestInputSources::switchingToASCIIPrefersTheUSLayout_data()
{
    QTest::addColumn<QList<InputSource>>("sources");
    QTest::addColumn<QString>("expected");
    const InputSource mozc = mode(QStringLiteral("mozc"));
    QTest::newRow("us among others")
        << QList{mozc, layout(QStringLiteral("keyboard-de")), layout(QStringLiteral("keyboard-us"))}
        << QStringLiteral("keyboard-us");
    QTest::newRow("first ascii layout without us")
        << QList{mozc, layout(QStringLiteral("keyboard-ru"), false),
                 layout(QStringLiteral("keyboard-de")), layout(QStringLiteral("keyboard-fr"))}
        << QStringLiteral("keyboard-de");
    // A US layout that cannot be selected is passed over, so the GB layout after it is chosen.
    InputSource hidden = layout(QStringLiteral("keyboard-us"));
    hidden.isSelectable = false;
    QTest::newRow("unselectable us skipped")
        << QList{mozc, hidden, layout(QStringLiteral("keyboard-gb"))}
        << QStringLiteral("keyboard-gb");
}

void TestInputSources::switchingToASCIIPrefersTheUSLayout()
{
    QFETCH(QList<InputSource>, sources);
    QFETCH(QString, expected);
    FakeInputSources fake;
    fake.setSources(sources);
    fake.setCurrent(QStringLiteral("mozc"));
    QVERIFY(!fake.isCurrentASCIICapable());
    QVERIFY(fake.switchToASCII());
    QCOMPARE(fake.current(), expected);
    // The replaced mode is remembered so that a later switch to Japanese can return to it.
    QCOMPARE(fake.previousSourceID(), QStringLiteral("mozc"));
    // Already ASCII: nothing more is selected.
    QVERIFY(!fake.switchToASCII());
    // The second call found the current source already ASCII and added no selection.
    QCOMPARE(fake.selections().size(), 1);
}

void TestInputSources::kanaReturnsToTheModeReplaced()
{
    FakeInputSources fake;
    fake.setSources({mode(QStringLiteral("anthy.Roman")), mode(QStringLiteral("anthy")),
                     mode(QStringLiteral("pinyin"), QStringLiteral("zh")),
                     mode(QStringLiteral("mozc")), layout(QStringLiteral("keyboard-us"))});
    // Without a remembered mode: the first that is not a Roman-letter mode.
    fake.setCurrent(QStringLiteral("keyboard-us"));
    QVERIFY(fake.switchToJapaneseInputMode());
    QCOMPARE(fake.current(), QStringLiteral("anthy"));

    // Leaving mozc for ASCII remembers mozc. The next switch therefore returns to mozc, not to the
    // first suitable mode, anthy.
    fake.setCurrent(QStringLiteral("mozc"));
    QVERIFY(fake.switchToASCII());
    QVERIFY(fake.switchToJapaneseInputMode());
    QCOMPARE(fake.current(), QStringLiteral("mozc"));
}

void TestInputSources::nothingToSwitchToDoesNothing()
{
    FakeInputSources fake;
    // The only layout is not ASCII-capable, so there is nothing to switch to and nothing is
    // remembered.
    fake.setSources({mode(QStringLiteral("mozc")), layout(QStringLiteral("keyboard-ru"), false)});
    fake.setCurrent(QStringLiteral("mozc"));
    QVERIFY(!fake.switchToASCII());
    QCOMPARE(fake.previousSourceID(), std::nullopt);

    // Only a layout is available, so there is no Japanese mode to switch to.
    fake.setSources({layout(QStringLiteral("keyboard-us"))});
    fake.setCurrent(QStringLiteral("keyboard-us"));
    QVERIFY(!fake.switchToJapaneseInputMode());
    // A current ID that matches no source counts as not ASCII-capable, and switchToASCII still
    // selects nothing.
    fake.setCurrent(QStringLiteral("gone"));
    QVERIFY(!fake.isCurrentASCIICapable());
    QVERIFY(!fake.switchToASCII());
    // None of the failed calls above selected anything.
    QVERIFY(fake.selections().isEmpty());
}

void TestInputSources::latinLayouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("latin");
    // Rows cover plain codes, variants in parentheses or after '-' or ':', and the empty string.
    // Russian and Greek are not Latin even with a variant.
    QTest::newRow("us") << QStringLiteral("us") << true;
    QTest::newRow("jp") << QStringLiteral("jp") << true;
    QTest::newRow("variant in parentheses") << QStringLiteral("de(nodeadkeys)") << true;
    QTest::newRow("fcitx variant") << QStringLiteral("fr-bepo") << true;
    QTest::newRow("russian") << QStringLiteral("ru") << false;
    QTest::newRow("greek variant") << QStringLiteral("gr:polytonic") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestInputSources::latinLayouts()
{
    QFETCH(QString, layout);
    QFETCH(bool, latin);
    QCOMPARE(isLatinKeyboardLayout(layout), latin);
}

void TestInputSources::fcitx5ControllerIsReadAndSwitched()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("no session bus");
    // These registrations must come before the controller is exported, or its group and method
    // lists cannot be marshalled.
    qDBusRegisterMetaType<GroupItem>();
    qDBusRegisterMetaType<QList<GroupItem>>();
    qDBusRegisterMetaType<AvailableMethod>();
    qDBusRegisterMetaType<QList<AvailableMethod>>();
    // Made before the framework starts: the framework is chosen when first asked.
    std::unique_ptr<InputSources> chosen = makeDesktopInputSources();
    FakeFcitxController controller;
    QVERIFY(bus.registerObject(QStringLiteral("/controller"), &controller,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(fcitx5Service));

    // The service was registered after the backend was made, yet fcitx5 is still reported.
    QCOMPARE(chosen->frameworkName(), QStringLiteral("fcitx5"));
    InputSources &sources = *chosen;
    QVERIFY(sources.isAvailable());
    const QList<InputSource> enabled = sources.enabledSources();
    QCOMPARE(enabled.size(), 3);
    // keyboard-ru comes first, as the group lists it, and is not ASCII-capable.
    QCOMPARE(enabled.at(0), (InputSource{QStringLiteral("keyboard-ru"),
                                         InputSourceKind::KeyboardLayout,
                                         true,
                                         false,
                                         {QStringLiteral("ru")}}));
    QCOMPARE(enabled.at(1), mode(QStringLiteral("mozc")));

    // From mozc, ASCII switches to keyboard-us, the US layout in the group.
    QVERIFY(sources.switchToASCII());
    QCOMPARE(controller.current, QStringLiteral("keyboard-us"));
    QVERIFY(sources.isCurrentASCIICapable());
    QVERIFY(sources.switchToJapaneseInputMode());
    QCOMPARE(controller.current, QStringLiteral("mozc"));

    // Once the service is gone, the backend reports itself unavailable, with no current source and
    // nothing to switch.
    bus.unregisterService(fcitx5Service);
    bus.unregisterObject(QStringLiteral("/controller"));
    QVERIFY(!sources.isAvailable());
    QCOMPARE(sources.currentSource(), std::nullopt);
    QVERIFY(!sources.switchToASCII());
}

// A private bus with the fake daemon on it, served from a thread of its own.
struct FakeIBusBus
{
    // A dbus-daemon started for the test, so the fake IBus never touches the session bus.
    QProcess daemon;
    FakeIBus ibus;
    QThread thread;
    QString address;
    // The connection name lets the destructor disconnect it.
    const QString name = QStringLiteral("test-ibus-daemon");

    // Starts the daemon and takes its address from the first line it prints. It moves the fake to
    // its own thread before exporting it and claims the IBus service name. It returns false if the
    // daemon cannot start or print in time, or if the connection, export or name fails.
    bool start()
    {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(TestSupport::hangGuardMs) ||
            !daemon.waitForReadyRead(TestSupport::hangGuardMs))
            return false;
        address = QString::fromUtf8(daemon.readLine().trimmed());
        ibus.moveToThread(&thread);
        thread.start();
        QDBusConnection side = QDBusConnection::connectToBus(address, name);
        return side.isConnected() &&
               side.registerObject(QStringLiteral("/org/freedesktop/IBus"), &ibus,
                                   QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllProperties) &&
               side.registerService(QStringLiteral("org.freedesktop.IBus"));
    }

    // Disconnects the fake's connection, stops and joins its thread, then ends the daemon, waiting
    // at most the hang guard.
    ~FakeIBusBus()
    {
        QDBusConnection::disconnectFromBus(name);
        thread.quit();
        thread.wait();
        daemon.terminate();
        daemon.waitForFinished(TestSupport::hangGuardMs);
    }
};

void TestInputSources::ibusAddressFileIsReadWithBounds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("address");
    // A normal address file, which should give its IBUS_ADDRESS value.
    QTest::newRow("the daemon's file") << QStringLiteral("file") << QStringLiteral("unix:path=/a");
    // Opening a FIFO for reading waits for a writer: the start would hang.
    QTest::newRow("a FIFO under its name") << QStringLiteral("fifo") << QString();
    // One mebibyte of '#' follows a valid line. The expected empty address shows that the whole
    // file is rejected rather than its first line used.
    QTest::newRow("a file far longer than the daemon writes")
        << QStringLiteral("long") << QString();
}

void TestInputSources::ibusAddressFileIsReadWithBounds()
{
    QFETCH(QString, kind);
    QTemporaryDir config;
    const QString machine = QString::fromLatin1(QSysInfo::machineUniqueId());
    if (machine.isEmpty())
        QSKIP("no machine id to name IBus's address file");
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("ibus/bus")));
    // The file name is the machine id, "-unix-" and the display number, here 7 for DISPLAY ":7".
    const QString path =
        config.filePath(QStringLiteral("ibus/bus/") + machine + QStringLiteral("-unix-7"));
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("IBUS_ADDRESS=unix:path=/a\n");
        if (kind == u"long")
            file.write(QByteArray(1 << 20, '#'));
    }
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedAddress = qgetenv("IBUS_ADDRESS");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("DISPLAY", ":7");
    // IBUS_ADDRESS is unset, so the address can only come from the file.
    qunsetenv("IBUS_ADDRESS");
    const QString address = ibusAddress();
    // A null saved value means the variable was unset, so it is unset again rather than set to
    // empty.
    for (const auto &[variable, value] :
         {std::pair("XDG_CONFIG_HOME", savedConfig), std::pair("DISPLAY", savedDisplay),
          std::pair("IBUS_ADDRESS", savedAddress)}) {
        if (value.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, value);
    }
    QTEST(address, "address");
}

void TestInputSources::ibusDaemonIsReadAndSwitched()
{
    FakeIBusBus bus;
    if (!bus.start())
        QSKIP("no dbus-daemon to stand in for IBus's bus");
    const QString address = bus.address;
    FakeIBus &ibus = bus.ibus;

    // The daemon of display :7 writes its address into a file named after the machine
    // and the display.
    QTemporaryDir config;
    const QString machine = QString::fromLatin1(QSysInfo::machineUniqueId());
    if (machine.isEmpty())
        QSKIP("no machine id to name IBus's address file");
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("ibus/bus")));
    QFile file(config.filePath(QStringLiteral("ibus/bus/") + machine + QStringLiteral("-unix-7")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The address line sits between a comment line and a PID line, as the daemon writes it.
    file.write("# This file is created by ibus-daemon, please do not modify it.\n"
               "IBUS_ADDRESS=" +
               address.toUtf8() + "\nIBUS_DAEMON_PID=1\n");
    file.close();
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The screen suffix ".0" still selects the file for display 7.
    qputenv("DISPLAY", ":7.0");
    std::unique_ptr<InputSources> chosen = makeDesktopInputSources();
    const auto restore = [](const char *variable, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, value);
    };
    // The environment is restored before the backend is first queried, and IBus is still expected.
    restore("XDG_CONFIG_HOME", savedConfig);
    restore("DISPLAY", savedDisplay);
    QCOMPARE(chosen->frameworkName(), QStringLiteral("IBus"));
    QVERIFY(chosen->isAvailable());
    const QList<InputSource> enabled = chosen->enabledSources();
    QCOMPARE(enabled.size(), 3);
    QCOMPARE(enabled.at(0), (InputSource{QStringLiteral("xkb:ru::rus"),
                                         InputSourceKind::KeyboardLayout,
                                         true,
                                         false,
                                         {QStringLiteral("ru")}}));
    QCOMPARE(enabled.at(1), mode(QStringLiteral("mozc-jp")));

    // The fake's global engine starts as mozc-jp, which is not ASCII-capable.
    QVERIFY(!chosen->isCurrentASCIICapable());
    QVERIFY(chosen->switchToASCII());
    // xkb:us::eng is chosen from the three preloaded engines.
    QCOMPARE(ibus.global(), QStringLiteral("xkb:us::eng"));
    QVERIFY(chosen->isCurrentASCIICapable());
    QVERIFY(chosen->switchToJapaneseInputMode());
    QCOMPARE(ibus.global(), QStringLiteral("mozc-jp"));

    // A reply of another shape is no source at all, not a crash.
    ibus.malformed = true;
    QCOMPARE(chosen->currentSource(), std::nullopt);
    QVERIFY(!chosen->switchToASCII());
    // Since no current source could be read, no engine was set and the global engine is still
    // mozc-jp.
    QCOMPARE(ibus.global(), QStringLiteral("mozc-jp"));
}

void TestInputSources::ibusWithoutAPanelReadsItsSettings()
{
    FakeIBusBus bus;
    if (!bus.start())
        QSKIP("no dbus-daemon to stand in for IBus's bus");
    // With this cleared, the backend has to fall back to the names its settings function supplies.
    bus.ibus.panelPreloaded = false;
    const QString connection = QStringLiteral("test-ibus-client");
    // Disconnects the client connection on every exit, including failed checks.
    const auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(connection); });
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, connection);
    // Like the daemon, the fake does not let the preloaded list be read.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.IBus"), QStringLiteral("/org/freedesktop/IBus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.IBus") << QStringLiteral("PreloadEngines");
    // Reading PreloadEngines returns an error, as it does for the real daemon.
    QCOMPARE(client.call(get).type(), QDBusMessage::ErrorMessage);

    // The function stands in for the stored settings. The engines it names are looked up on the
    // daemon and come back in the same order.
    IBusInputSources sources(client, [] {
        return QStringList{QStringLiteral("mozc-jp"), QStringLiteral("xkb:us::eng")};
    });
    const QList<InputSource> enabled = sources.enabledSources();
    QCOMPARE(enabled.size(), 2);
    QCOMPARE(enabled.at(0), mode(QStringLiteral("mozc-jp")));
    QVERIFY(sources.switchToASCII());
    QCOMPARE(bus.ibus.global(), QStringLiteral("xkb:us::eng"));

    // When the settings name no engines, there are no sources.
    IBusInputSources unset(client, [] { return QStringList(); });
    QVERIFY(unset.enabledSources().isEmpty());
}

void TestInputSources::nullBackendIsHarmless()
{
    // Points IBus at a socket that cannot exist, and the unset afterwards keeps it from reaching
    // other tests.
    qputenv("IBUS_ADDRESS", "unix:path=/nonexistent/velmora-ibus");
    std::unique_ptr<InputSources> chosen = makeDesktopInputSources();
    qunsetenv("IBUS_ADDRESS");
    // With no framework reachable, the null backend is returned, and every query and switch
    // answers false.
    QCOMPARE(chosen->frameworkName(), QStringLiteral("none"));
    QVERIFY(!chosen->isAvailable());
    QVERIFY(!chosen->isCurrentASCIICapable());
    QVERIFY(!chosen->switchToASCII());
    QVERIFY(!chosen->switchToJapaneseInputMode());
}

VEL_TEST_MAIN(TestInputSources)
#include "test_input_sources.moc"
