/*
 * Checks UserDefaults, a settings store kept in a JSON file. The tests cover: each value keeping
 * its kind through a reopen, registered defaults that are never written, damaged or unsuitable
 * files moved aside, change signals, private file modes, saving on another thread through
 * BackgroundSaver, reporting of failed saves, and a store whose file is read later. Each test
 * works in a fresh TempTree. Stores are often made in an inner scope and reopened on the same file
 * afterwards, so a result read back has been through the file. flush hands the values to the
 * saver, and waitForWrites waits until they are on disk.
 */
#include "core/user_defaults.h"

#include "platform/file_system.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

#include <sys/stat.h>

using Core::UserDefaults;

class TestUserDefaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void kindsAreKeptApart_data();
    void kindsAreKeptApart();
    void registeredValuesAnswerUntilSomethingIsStored();
    void valuesSurviveReopening();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void whatIsNoSettingsFileIsKeptAsideUnread_data();
    void whatIsNoSettingsFileIsKeptAsideUnread();
    void changeSignalNamesTheKeyOnlyOnRealChange();
    void settingFallsBackToDeclaredDefault();
    void onlyABooleanReadsAsBoolean_data();
    void onlyABooleanReadsAsBoolean();
    void fileIsPrivateFromTheStart();
    void savesOffTheMainThreadAndQuitWaitsForTheLast();
    void aFailedSaveIsToldOncePerRunOfFailures();
    void aStoreReadLaterWritesNothingUntilItTakesItsFile();
};

void TestUserDefaults::kindsAreKeptApart_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<QString>("asText");
    QTest::addColumn<qint64>("asInteger");

    QTest::newRow("text true is not a Boolean")
        << QVariant(QStringLiteral("true")) << false << QStringLiteral("true") << qint64(-1);
    QTest::newRow("Boolean is not text") << QVariant(true) << true << QString() << qint64(1);
    QTest::newRow("integer is a number, not a Boolean")
        << QVariant(7) << false << QString() << qint64(7);
    // Data reads as no other kind: false as a Boolean, empty as text, the -1 fallback as an
    // integer.
    QTest::newRow("data is nothing else")
        << QVariant(QByteArray("x")) << false << QString() << qint64(-1);
}

void TestUserDefaults::kindsAreKeptApart()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, asBool);
    QFETCH(QString, asText);
    QFETCH(qint64, asInteger);
    TestSupport::TempTree tree;
    const QString file = tree.path(QStringLiteral("settings.json"));
    const QString key = QStringLiteral("k");
    {
        UserDefaults defaults(file);
        defaults.setValue(key, stored);
    }
    // Read back from disk, so the file keeps the kind too.
    UserDefaults reopened(file);
    QCOMPARE(reopened.boolValue(key), asBool);
    QCOMPARE(reopened.text(key), asText);
    QCOMPARE(reopened.integer(key, -1), asInteger);
    // kindOf checks that the kind read back matches the kind stored, which only holds if the JSON
    // file records the kind.
    QCOMPARE(UserDefaults::kindOf(reopened.value(key)), UserDefaults::kindOf(stored));
}

void TestUserDefaults::registeredValuesAnswerUntilSomethingIsStored()
{
    TestSupport::TempTree tree;
    const QString file = tree.path(QStringLiteral("settings.json"));
    {
        UserDefaults defaults(file);
        defaults.registerDefaults({{QStringLiteral("delay"), 0.5}});
        QCOMPARE(defaults.real(QStringLiteral("delay")), 0.5);
        // A value that comes from registration alone is not a stored value.
        QVERIFY(!defaults.hasStoredValue(QStringLiteral("delay")));
        QVERIFY(defaults.flush());
    }
    // The content of the file is checked only after the background write has finished.
    QVERIFY(Core::BackgroundSaver::waitForWrites(file));
    // Registration is never written.
    QVERIFY(!tree.read(QStringLiteral("settings.json")).contains("delay"));
    UserDefaults defaults(file);
    defaults.registerDefaults({{QStringLiteral("delay"), 0.5}});
    defaults.setValue(QStringLiteral("delay"), 2.0);
    QCOMPARE(defaults.real(QStringLiteral("delay")), 2.0);
    // A stored value of another kind reads as absent.
    defaults.setValue(QStringLiteral("delay"), QStringLiteral("soon"));
    // The caller's -1.0 fallback is not used: the registered 0.5 answers in place of the text that
    // reads as absent.
    QCOMPARE(defaults.real(QStringLiteral("delay"), -1.0), 0.5);
    defaults.remove(QStringLiteral("delay"));
    // Once the stored value is removed, the registered default answers again.
    QCOMPARE(defaults.real(QStringLiteral("delay")), 0.5);
}

void TestUserDefaults::valuesSurviveReopening()
{
    TestSupport::TempTree tree;
    // The nested folder does not exist yet, so saving has to create it.
    const QString file = tree.path(QStringLiteral("nested/settings.json"));
    const QVariantList list{QStringLiteral("/a"), QStringLiteral("/b")};
    const QVariantMap map{{QStringLiteral("x"), 1}, {QStringLiteral("y"), QStringLiteral("z")}};
    {
        UserDefaults defaults(file);
        defaults.setValue(QStringLiteral("list"), list);
        defaults.setValue(QStringLiteral("map"), map);
        defaults.setValue(QStringLiteral("real"), 10.0);
        // The bytes include a zero byte and 0xff, which checks that data survives the trip through
        // JSON.
        defaults.setValue(QStringLiteral("bytes"), QByteArray("\x00\xff", 2));
    }
    UserDefaults defaults(file);
    QCOMPARE(defaults.array(QStringLiteral("list")), list);
    QCOMPARE(defaults.dictionary(QStringLiteral("map")).value(QStringLiteral("y")).toString(),
             QStringLiteral("z"));
    // 10.0 has no fractional part, yet it still reads back as Real and not as an integer.
    QCOMPARE(UserDefaults::kindOf(defaults.value(QStringLiteral("real"))),
             UserDefaults::Kind::Real);
    QCOMPARE(defaults.data(QStringLiteral("bytes")), QByteArray("\x00\xff", 2));
}

void TestUserDefaults::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{ not json");
    // Each row after the first is valid JSON that lacks a top-level object holding a "values"
    // object.
    QTest::newRow("not an object") << QByteArray(R"([{"values":{}}])");
    QTest::newRow("no table of values")
        << QByteArray(R"({"pinnedFiles":{"type":"array","value":["/a"]}})");
    QTest::newRow("values not a table") << QByteArray(R"({"format":1,"values":["/a"]})");
}

void TestUserDefaults::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    TestSupport::TempTree tree;
    // Left readable by others (by hand, or by a copy): what was kept aside holds the
    // same private text as the settings, so it is private whatever the damaged file was.
    const QString damaged = tree.file(QStringLiteral("settings.json"), content);
    QVERIFY(::chmod(QFile::encodeName(damaged).constData(), 0644) == 0);
    UserDefaults defaults(damaged);
    // Nothing is loaded from a damaged file.
    QVERIFY(defaults.storedKeys().isEmpty());
    const QStringList aside =
        QDir(tree.root()).entryList({QStringLiteral("settings.json.broken-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The file kept aside holds exactly the damaged bytes, and exactly one such file exists.
    QCOMPARE(tree.read(aside.first()), content);
    QCOMPARE(TestSupport::modeOf(tree.path(aside.first())), 0600);
}

void TestUserDefaults::whatIsNoSettingsFileIsKeptAsideUnread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to an endless device") << "zero";
    QTest::newRow("a FIFO that nobody writes") << "fifo";
    QTest::newRow("larger than any settings") << "huge";
}

// Each of these would hold the start for ever or fill the memory if read whole.
void TestUserDefaults::whatIsNoSettingsFileIsKeptAsideUnread()
{
    QFETCH(QString, kind);
    TestSupport::TempTree tree;
    const QString path = tree.path(QStringLiteral("settings.json"));
    const QByteArray encoded = QFile::encodeName(path);
    if (kind == QLatin1String("zero")) {
        // A symlink to /dev/zero gives a read that never ends.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("fifo")) {
        // Nobody ever opens the FIFO for writing, so reading it would block.
        QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
    } else {
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.write("{\"values\": {}}") > 0);
        // 65 << 20 is 68,157,440 bytes; the file begins with valid JSON and is then extended to
        // that size.
        QVERIFY(huge.resize(qint64(65) << 20));
    }
    UserDefaults defaults(path);
    QVERIFY(defaults.storedKeys().isEmpty());
    // The entry itself has been moved away and not followed: not even a dangling link is left.
    QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
    const QStringList aside =
        QDir(tree.root())
            .entryList({QStringLiteral("settings.json.broken-*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(aside.size(), 1);
}

void TestUserDefaults::changeSignalNamesTheKeyOnlyOnRealChange()
{
    TestSupport::TempTree tree;
    UserDefaults defaults(tree.path(QStringLiteral("settings.json")));
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.setValue(QStringLiteral("a"), 1);
    defaults.setValue(QStringLiteral("a"), 1);
    defaults.setValue(QStringLiteral("a"), QStringLiteral("1"));
    defaults.remove(QStringLiteral("missing"));
    // Only two signals are counted: the repeated integer 1 changes nothing, text "1" differs from
    // integer 1 by kind, and removing a missing key is silent.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
}

void TestUserDefaults::settingFallsBackToDeclaredDefault()
{
    TestSupport::TempTree tree;
    UserDefaults defaults(tree.path(QStringLiteral("settings.json")));
    // Setting<bool> reads key "showBar" and falls back to its declared default, true.
    const Core::Setting<bool> showBar{"showBar", true};
    QCOMPARE(showBar.read(defaults), true);
    defaults.setValue(QStringLiteral("showBar"), QStringLiteral("false"));
    QCOMPARE(showBar.read(defaults), true); // a text is no Boolean
    showBar.write(defaults, false);
    // write stores a real Boolean, which is why this read returns false.
    QCOMPARE(showBar.read(defaults), false);
}

void TestUserDefaults::onlyABooleanReadsAsBoolean_data()
{
    // The registered default is true and the caller's fallback false, so a stored value
    // that reads as absent shows as true.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Boolean false") << QVariant(false) << false;
    QTest::newRow("Boolean true") << QVariant(true) << true;
    // Numbers, text, data, arrays and dictionaries all read as absent, so every row but the two
    // Booleans expects the registered true.
    QTest::newRow("integer 0") << QVariant(0) << true;
    QTest::newRow("integer 1") << QVariant(qint64(1)) << true;
    QTest::newRow("real 0.0") << QVariant(0.0) << true;
    QTest::newRow("text false") << QVariant(QStringLiteral("false")) << true;
    QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << true;
    QTest::newRow("data") << QVariant(QByteArray("\0", 1)) << true;
    QTest::newRow("array") << QVariant(QVariantList{false}) << true;
    QTest::newRow("dictionary") << QVariant(QVariantMap{{QStringLiteral("v"), false}}) << true;
}

void TestUserDefaults::onlyABooleanReadsAsBoolean()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    TestSupport::TempTree tree;
    const QString file = tree.path(QStringLiteral("settings.json"));
    const QString key = QStringLiteral("fileSortAscending");
    {
        UserDefaults defaults(file);
        defaults.setValue(key, stored);
    }
    UserDefaults reopened(file);
    reopened.registerDefaults({{key, true}});
    QCOMPARE(reopened.boolValue(key, false), expected);
    // Setting's declared default of false also loses to the registered true.
    QCOMPARE((Core::Setting<bool>{"fileSortAscending", false}.read(reopened)), expected);
}

void TestUserDefaults::fileIsPrivateFromTheStart()
{
    // The most permissive umask: nothing may depend on it. Every folder made on the way
    // is private, as the base directory standard asks.
    const mode_t previousMask = ::umask(0);
    TestSupport::TempTree tree;
    const QString folder = tree.path(QStringLiteral("config/Velmora"));
    const QString file = folder + QStringLiteral("/settings.json");
    {
        UserDefaults defaults(file);
        defaults.setValue(QStringLiteral("k"), 1);
        QVERIFY(defaults.flush());
    }
    QVERIFY(Core::BackgroundSaver::waitForWrites(file));
    QCOMPARE(TestSupport::modeOf(file), 0600);
    QCOMPARE(TestSupport::modeOf(folder), 0700);
    // Both folders created on the way to the file are 0700, not just the last one.
    QCOMPARE(TestSupport::modeOf(tree.path(QStringLiteral("config"))), 0700);

    // A file and folder left open by an older version are narrowed by the next save.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    // The file and folder are widened here to show that the next save narrows both.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    {
        UserDefaults defaults(file);
        defaults.setValue(QStringLiteral("k"), 2);
        QVERIFY(defaults.flush());
    }
    QVERIFY(Core::BackgroundSaver::waitForWrites(file));
    QCOMPARE(TestSupport::modeOf(file), 0600);
    QCOMPARE(TestSupport::modeOf(folder), 0700);
    QCOMPARE(UserDefaults(file).integer(QStringLiteral("k")), 2);
    ::umask(previousMask);
}

// A change is saved after a pause by another thread, so the window never waits for the
// disk; flushing (as quitting does) hands the newest values over at once, and a store
// made again reads them.
void TestUserDefaults::savesOffTheMainThreadAndQuitWaitsForTheLast()
{
    TestSupport::TempTree tree;
    const QString file = tree.path(QStringLiteral("Velmora/settings.json"));
    QList<QThread *> writers;
    std::mutex mutex;
    // The writer runs on the saver's thread; it records which thread that was under the mutex,
    // then writes the file.
    UserDefaults defaults(file, [&](const QByteArray &content) {
        {
            std::lock_guard lock(mutex);
            writers.append(QThread::currentThread());
        }
        return UserDefaults::writeFile(file, content);
    });
    defaults.setValue(QStringLiteral("k"), 1);
    // This save happens without any flush, after a pause, so the check polls until the key shows
    // up in the file.
    VEL_TRY_VERIFY(tree.read(QStringLiteral("Velmora/settings.json")).contains("\"k\""));
    defaults.setValue(QStringLiteral("k"), 2);
    QVERIFY(defaults.flush());
    // No waitForWrites comes before this reopen, yet a new store on the file already reads the
    // flushed 2.
    QCOMPARE(UserDefaults(file).integer(QStringLiteral("k")), 2);
    std::lock_guard lock(mutex);
    QVERIFY(!writers.isEmpty());
    // Not one write ran on the test's own thread.
    QVERIFY(!writers.contains(QThread::currentThread()));
}

// A save that fails (a full disk) leaves the file as it was and is told once: the saves
// that fail after it say nothing more, until one succeeds; the next failure is told again.
void TestUserDefaults::aFailedSaveIsToldOncePerRunOfFailures()
{
    TestSupport::TempTree tree;
    const QString file = tree.path(QStringLiteral("settings.json"));
    // Held by the write, which may still run after the store went.
    const auto full = std::make_shared<std::atomic<bool>>(true);
    UserDefaults defaults(file, [file, full](const QByteArray &content) -> Core::Result<void> {
        // failFromErrno with ENOSPC makes every write report a full disk while the flag is set.
        if (*full)
            return Platform::failFromErrno(file, ENOSPC);
        return UserDefaults::writeFile(file, content);
    });
    QSignalSpy told(&defaults, &UserDefaults::saveFailed);
    // The save's end is reported before the wait returns: this delivers that report.
    const auto saved = [&] {
        const bool handed = defaults.flush();
        // If flush could not hand the values over, there is no write to wait for.
        const bool written = handed && Core::BackgroundSaver::waitForWrites(file);
        // Delivers the queued MetaCall events to the store, so the saveFailed report reaches the
        // spy before the count is checked.
        QCoreApplication::sendPostedEvents(&defaults, QEvent::MetaCall);
        return written;
    };
    for (int value = 1; value <= 3; ++value) {
        defaults.setValue(QStringLiteral("k"), value);
        QVERIFY(!saved());
    }
    QCOMPARE(told.size(), 1);
    // Three failures gave one report, and the file was never created.
    QVERIFY(!QFileInfo::exists(file));

    *full = false;
    defaults.setValue(QStringLiteral("k"), 4);
    // A successful save ends the run of failures.
    QVERIFY(saved());
    QCOMPARE(UserDefaults(file).integer(QStringLiteral("k")), 4);
    *full = true;
    defaults.setValue(QStringLiteral("k"), 5);
    QVERIFY(!saved());
    QVERIFY(!saved());
    // The two failures after the success gave one more report, two in all.
    QCOMPARE(told.size(), 2);
    // The failed saves left the file holding 4.
    QCOMPARE(UserDefaults(file).integer(QStringLiteral("k")), 4);
}

// The file's disk may answer long after the start, or never: until its values are taken
// nothing is written over it, whatever this run set; once taken, the file's values
// answer beside this run's, which win where both set a key, and both are written.
void TestUserDefaults::aStoreReadLaterWritesNothingUntilItTakesItsFile()
{
    TestSupport::TempTree tree;
    const QString file = tree.path(QStringLiteral("settings.json"));
    {
        UserDefaults before(file);
        for (const char *key : {"kept", "set", "removed"})
            before.setValue(QString::fromLatin1(key), 1);
    }
    QVERIFY(Core::BackgroundSaver::waitForWrites(file));
    const QByteArray onDisk = tree.read(QStringLiteral("settings.json"));

    // With Reading::Later, the constructor does not read the file.
    UserDefaults defaults(file, UserDefaults::Reading::Later);
    QVERIFY(!defaults.isRead());
    QVERIFY(defaults.storedKeys().isEmpty());
    defaults.setValue(QStringLiteral("set"), 2);
    defaults.setValue(QStringLiteral("new"), 3);
    defaults.setValue(QStringLiteral("removed"), 4);
    defaults.remove(QStringLiteral("removed"));
    // flush refuses while the file is unread, and the file's bytes stay exactly as they were.
    QVERIFY(!defaults.flush());
    QCOMPARE(tree.read(QStringLiteral("settings.json")), onDisk);

    QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
    const std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    // readStored reads the file through the local file system, and takeStored merges what it read
    // under this run's values.
    defaults.takeStored(UserDefaults::readStored(*fileSystem, file));
    QVERIFY(defaults.isRead());
    QCOMPARE(changed.size(), 1);
    // Only "kept" is announced: "set" keeps this run's 2, "new" was not on disk, and "removed"
    // stays removed.
    QCOMPARE(changed.first().first().toString(), QStringLiteral("kept"));
    QVERIFY(defaults.flush());
    const UserDefaults reopened(file);
    QCOMPARE(reopened.integer(QStringLiteral("kept")), 1);
    QCOMPARE(reopened.integer(QStringLiteral("set")), 2);
    QCOMPARE(reopened.integer(QStringLiteral("new")), 3);
    // Removing the key in this run beats the value the file held for it.
    QVERIFY(!reopened.hasStoredValue(QStringLiteral("removed")));
}

VEL_TEST_MAIN_CORE(TestUserDefaults)
#include "test_user_defaults.moc"
