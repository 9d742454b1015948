// The program as shipped, beside a mount that never answers (a FUSE file system that
// answers nothing after its greeting): after a hundred ShowItems and ten ShowFolders of
// places on that mount, a healthy file is still shown and a healthy folder listed, each
// request on the mount is answered as one that did not answer in time, Quit ends the
// program and frees its bus names, and the next start, which restores ten tabs on the
// mount, opens its window rather than handing its folders to a process that hangs, and
// lists a healthy folder. The program runs on a session bus and in a mount namespace of
// the test's own; where the machine cannot mount, the test is skipped and says why.

#include "silent_mount.h"

#include "app/saved_tabs.h"
#include "core/user_defaults.h"

#include "testsupport/hang_guard.h"
#include "testsupport/hermetic_environment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {

const QString fileManagerService = u"org.freedesktop.FileManager1"_s;
const QString ownService = u"com.tessaline.Velmora"_s;
// The rows of the healthy folder: more than any other folder the program shows holds.
constexpr int healthyFiles = 24;
constexpr int hungShowItems = 100;
constexpr int hungFolders = 10;

QString whyNoNamespace;

// A child that the system ends when the test ends, however it ends: nothing of the test
// is left behind.
void endWithTheTest(QProcess &child)
{
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// A session bus of the test's own: no other test's program answers on it.
class PrivateBus
{
public:
    bool start(const QString &config)
    {
        endWithTheTest(m_daemon);
        m_daemon.setProgram(u"dbus-daemon"_s);
        m_daemon.setArguments(
            {u"--config-file="_s + config, u"--nofork"_s, u"--print-address=1"_s});
        m_daemon.start();
        if (!m_daemon.waitForStarted(TestSupport::hangGuardMs))
            return false;
        while (!m_daemon.canReadLine())
            if (!m_daemon.waitForReadyRead(TestSupport::hangGuardMs))
                return false;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, u"hung-mount-test"_s));
        return m_bus->isConnected();
    }
    ~PrivateBus()
    {
        m_bus.reset();
        QDBusConnection::disconnectFromBus(u"hung-mount-test"_s);
        m_daemon.kill();
        m_daemon.waitForFinished(TestSupport::hangGuardMs);
    }
    QString address() const { return m_address; }
    QDBusConnection &bus() { return *m_bus; }

private:
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
};

// Whether the process's main thread has ended (the process may live on in threads that
// wait for a mount that never answers).
bool mainThreadEnded(qint64 processId)
{
    QFile status(u"/proc/%1/stat"_s.arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    // "pid (name) state ...": the name may hold spaces and parentheses.
    const QByteArray line = status.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state >= 2 && state < line.size() && (line.at(state) == 'Z' || line.at(state) == 'X');
}

QDBusMessage showCall(const QString &method, const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService, u"/org/freedesktop/FileManager1"_s, fileManagerService, method);
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    return call;
}

// The answers to requests sent without waiting for them.
struct Answers
{
    int count = 0;
    int refusedAsUnanswered = 0;
};

void sendUnwaited(QDBusConnection &bus, const QDBusMessage &call, QObject *owner,
                  const std::shared_ptr<Answers> &answers)
{
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, TestSupport::hangGuardMs), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [watcher, answers] {
        ++answers->count;
        if (watcher->isError() && watcher->error().type() == QDBusError::Timeout)
            ++answers->refusedAsUnanswered;
        watcher->deleteLater();
    });
}

} // namespace

class TestHungMount : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aMountThatNeverAnswersHoldsOnlyItsOwnWork();

private:
    QProcessEnvironment programEnvironment() const;
    QProcess &startProgram(const QProcessEnvironment &environment);
    // The hundred ShowItems and ten ShowFolders of places on the hung mount.
    void loadTheHungMount(const std::shared_ptr<Answers> &answers);
    // Settings whose saved window has a tab for each of ten folders on the hung mount.
    void saveTabsOnTheHungMount(const QString &settings) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<QProcess>> m_programs;
    std::unique_ptr<TestSupport::SilentMount> m_mount;
    std::unique_ptr<PrivateBus> m_bus;
    QString m_healthy;
    QObject m_calls;
};

void TestHungMount::initTestCase()
{
    if (!whyNoNamespace.isEmpty())
        QSKIP(qPrintable(u"the program cannot be given a hung mount here: "_s + whyNoNamespace));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QDir root(m_dir->path());
    QVERIFY(root.mkpath(u"hung"_s));
    QString why;
    m_mount = TestSupport::SilentMount::mount(root.filePath(u"hung"_s), why);
    if (!m_mount)
        QSKIP(qPrintable(u"the program cannot be given a hung mount here: "_s + why));

    m_healthy = root.filePath(u"healthy"_s);
    QVERIFY(root.mkpath(m_healthy));
    for (int i = 0; i < healthyFiles; ++i) {
        QFile file(m_healthy + u"/file-%1.txt"_s.arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::NewOnly));
        file.write("healthy\n");
    }
    for (const QString &folder : {u"home"_s, u"config/Velmora"_s, u"data"_s, u"cache"_s})
        QVERIFY(root.mkpath(folder));
    QVERIFY(root.mkpath(u"runtime"_s));
    QFile::setPermissions(root.filePath(u"runtime"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile empty(root.filePath(u"home/.zshrc"_s));
    QVERIFY(empty.open(QIODevice::WriteOnly));

    m_bus = std::make_unique<PrivateBus>();
    QVERIFY(m_bus->start(qEnvironmentVariable("VELMORA_SOURCE_DIR") +
                         u"/tests/support/session-bus.conf"_s));
}

void TestHungMount::cleanupTestCase()
{
    // A program still running after a failure ends once its calls stuck on the mount
    // fail, which the mount's going makes them do; the mount goes before its folder,
    // whose removal would otherwise wait on it.
    for (const std::unique_ptr<QProcess> &program : m_programs)
        program->kill();
    m_mount.reset();
    for (const std::unique_ptr<QProcess> &program : m_programs)
        program->waitForFinished(TestSupport::hangGuardMs);
    m_programs.clear();
    m_bus.reset();
    m_dir.reset();
}

QProcessEnvironment TestHungMount::programEnvironment() const
{
    const QDir root(m_dir->path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, root.filePath(u"home"_s));
    environment.insert(u"ZDOTDIR"_s, root.filePath(u"home"_s));
    environment.insert(u"XDG_CONFIG_HOME"_s, root.filePath(u"config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, root.filePath(u"data"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, root.filePath(u"cache"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, root.filePath(u"runtime"_s));
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_bus->address());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"VELMORA_REPORT_PAINTED_ROWS"_s);
    return environment;
}

QProcess &TestHungMount::startProgram(const QProcessEnvironment &environment)
{
    QProcess &program = *m_programs.emplace_back(std::make_unique<QProcess>());
    endWithTheTest(program);
    program.setProgram(QStringLiteral(VELMORA_PROGRAM));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(m_dir->path());
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start();
    return program;
}

void TestHungMount::loadTheHungMount(const std::shared_ptr<Answers> &answers)
{
    for (int i = 0; i < hungShowItems; ++i)
        sendUnwaited(m_bus->bus(), showCall(u"ShowItems"_s, m_mount->path() + u"/item-%1"_s.arg(i)),
                     &m_calls, answers);
    for (int i = 0; i < hungFolders; ++i)
        sendUnwaited(m_bus->bus(),
                     showCall(u"ShowFolders"_s, m_mount->path() + u"/folder-%1"_s.arg(i)), &m_calls,
                     answers);
}

void TestHungMount::saveTabsOnTheHungMount(const QString &settings) const
{
    App::SavedTabsState state;
    for (int i = 0; i < hungFolders; ++i) {
        const QString folder = m_mount->path() + u"/tab-%1"_s.arg(i);
        state.tabs.append({std::nullopt, folder, folder, std::nullopt});
    }
    const QString key = QString::fromLatin1(App::savedTabsKey);
    {
        Core::UserDefaults defaults(settings);
        defaults.setValue(key, App::encodeSavedTabs(state));
        QVERIFY(defaults.flush());
    }
    // As the program reads them at its start.
    const Core::UserDefaults stored(settings);
    QCOMPARE(App::decodeSavedTabs(stored.data(key)), std::optional(state));
}

void TestHungMount::aMountThatNeverAnswersHoldsOnlyItsOwnWork()
{
    QDBusConnectionInterface &names = *m_bus->bus().interface();
    const auto serving = [&names] { return names.isServiceRegistered(fileManagerService).value(); };
    const auto holdsAName = [&names] {
        return names.isServiceRegistered(fileManagerService).value() ||
               names.isServiceRegistered(ownService).value();
    };

    // The first run: the hung mount in every request, then a healthy file asked for, then
    // Quit.
    QProcess &first = startProgram(programEnvironment());
    QVERIFY(first.waitForStarted(TestSupport::hangGuardMs));
    VEL_TRY_VERIFY(serving() || first.state() == QProcess::NotRunning);
    QVERIFY2(serving(), first.readAllStandardError().constData());
    auto hung = std::make_shared<Answers>();
    loadTheHungMount(hung);

    const QString healthyFile = m_healthy + u"/file-00.txt"_s;
    QElapsedTimer shown;
    shown.start();
    const QDBusMessage answer = m_bus->bus().call(showCall(u"ShowItems"_s, healthyFile),
                                                  QDBus::Block, TestSupport::hangGuardMs);
    const qint64 showMs = shown.elapsed();
    QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);

    // Each hung request is answered too, as one that did not answer in time.
    VEL_TRY_COMPARE(hung->count, hungShowItems + hungFolders);
    QCOMPARE(hung->refusedAsUnanswered, hungShowItems + hungFolders);

    // Quit, as a session manager asks for it: the program quits as its Quit does. Its
    // calls that the mount read hold their threads until the mount goes, whatever signal
    // comes (the kernel waits for their answer), so the process is done once its main
    // thread has ended and its names are free; it is gone once the mount is.
    QElapsedTimer quitting;
    quitting.start();
    const qint64 firstId = first.processId();
    first.terminate();
    VEL_TRY_VERIFY(mainThreadEnded(firstId) && !holdsAName());
    const qint64 quitMs = quitting.elapsed();

    // The next start, with the mount still hung: it opens its own window instead of
    // handing its folders to something left of the first, restores ten tabs of folders
    // on the mount (each listed and watched there), and lists a healthy folder asked for
    // after the hung ones. It ends itself once the rows of a list of the healthy
    // folder's size are painted complete.
    // Its tabs are not the first run's, whose healthy folder would be shown at once.
    const QString settings = m_dir->filePath(u"config/Velmora/settings.json"_s);
    (void)QFile::remove(settings);
    QVERIFY(!QFile::exists(settings));
    saveTabsOnTheHungMount(settings);
    QProcessEnvironment reporting = programEnvironment();
    reporting.insert(u"VELMORA_REPORT_PAINTED_ROWS"_s, QString::number(healthyFiles));
    QProcess &next = startProgram(reporting);
    QVERIFY(next.waitForStarted(TestSupport::hangGuardMs));
    VEL_TRY_VERIFY(serving() || next.state() == QProcess::NotRunning);
    QVERIFY2(serving(), next.readAllStandardError().constData());
    auto again = std::make_shared<Answers>();
    loadTheHungMount(again);
    QElapsedTimer listed;
    listed.start();
    sendUnwaited(m_bus->bus(), showCall(u"ShowFolders"_s, m_healthy), &m_calls, again);
    VEL_TRY_VERIFY(next.canReadLine() || mainThreadEnded(next.processId()));
    const qint64 listMs = listed.elapsed();
    QVERIFY2(next.canReadLine(), "the healthy folder's rows were never painted");

    qInfo("healthy file shown in %lld ms, quit in %lld ms, healthy folder listed in %lld ms",
          showMs, quitMs, listMs);
}

int main(int argc, char **argv)
{
    // Before any thread: the system gives a namespace only to a process without others.
    whyNoNamespace = TestSupport::enterOwnMountNamespace();
    TestSupport::makeEnvironmentHermetic();
    QCoreApplication app(argc, argv);
    TestHungMount test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_hung_mount.moc"
