// One program per desktop session: a later start hands its locations to the first, and
// other programs reach it through the desktop's file-manager interface.

#include "platform/app_instance.h"

#include "testsupport/test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <future>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

const QString fileManager = u"org.freedesktop.FileManager1"_s;

// What the instance was asked, with the answer it gives at once, or, while `holding`,
// the replies it keeps for later.
struct ShowRecorder
{
    QList<ShowRequest> requests;
    ShowAnswer answer;
    bool holding = false;
    QList<AppInstance::Reply> held;

    AppInstance::Handler handler()
    {
        return [this](const ShowRequest &request, const AppInstance::Reply &reply) {
            requests.append(request);
            if (holding)
                held.append(reply);
            else
                reply(answer);
        };
    }
};

// A call of the file-manager interface from another program. The answer comes from
// this thread's event loop, so it is waited for with QTRY.
QDBusPendingCall callFileManager(const QDBusConnection &bus, const QString &method,
                                 const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManager, u"/org/freedesktop/FileManager1"_s, fileManager, method);
    call.setArguments(arguments);
    return bus.asyncCall(call, 5000);
}

} // namespace

class TestAppInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void laterStartHandsItsLocationsToTheFirst();
    void fileManagerInterfaceAnswersAndRefuses();
    void aRequestAnsweredLaterLetsTheNextOnesThrough();
    void fileManagerNameWaitsForTheDesktopsOwn();

private:
    QDBusConnection m_other{QString()};
};

void TestAppInstance::init()
{
    m_other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"other"_s);
    QVERIFY(m_other.isConnected());
}

void TestAppInstance::cleanup()
{
    QDBusConnection::disconnectFromBus(u"other"_s);
}

void TestAppInstance::laterStartHandsItsLocationsToTheFirst()
{
    const auto first = makeSessionAppInstance(u"first"_s);
    const auto second = makeSessionAppInstance(u"second"_s);
    QCOMPARE(first->claim(), AppInstance::Claim::Claimed);
    QCOMPARE(second->claim(), AppInstance::Claim::HeldElsewhere);

    // Handed over before the first serves (its window is still being built): the
    // request waits for it rather than failing. The later start learns what could not
    // be shown, to print it.
    const ShowRequest request{ShowRequest::Kind::Open, {u"file:///tmp/a%20b"_s}};
    std::future<std::optional<QStringList>> taken =
        std::async(std::launch::async, [&second, request] { return second->handOver(request); });
    QCOMPARE(taken.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    ShowRecorder recorder;
    recorder.answer.unshown = {u"no such file or folder: /tmp/a b"_s};
    first->serve(recorder.handler());
    VEL_TRY_COMPARE(taken.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    QCOMPARE(taken.get(), std::optional(recorder.answer.unshown));
    QCOMPARE(recorder.requests.size(), 1);
    QCOMPARE(recorder.requests.first().kind, ShowRequest::Kind::Open);
    QCOMPARE(recorder.requests.first().uris, request.uris);
}

void TestAppInstance::fileManagerInterfaceAnswersAndRefuses()
{
    const auto instance = makeSessionAppInstance(u"first"_s);
    QCOMPARE(instance->claim(), AppInstance::Claim::Claimed);
    ShowRecorder recorder;
    instance->serve(recorder.handler());

    QDBusPendingCall shown = callFileManager(m_other, u"ShowItemProperties"_s,
                                             {QStringList{u"file:///etc/hosts"_s}, u""_s});
    VEL_TRY_VERIFY(shown.isFinished());
    QVERIFY2(!shown.isError(), qPrintable(shown.error().message()));
    QCOMPARE(recorder.requests.size(), 1);
    QCOMPARE(recorder.requests.first().kind, ShowRequest::Kind::ShowItemProperties);
    QCOMPARE(recorder.requests.first().uris, QStringList{u"file:///etc/hosts"_s});

    recorder.answer.refusal = ShowRefusal{ShowRefusal::Reason::NotLocal, u"Not a local file"_s};
    QDBusPendingCall refused =
        callFileManager(m_other, u"ShowItems"_s, {QStringList{u"trash:///x"_s}, u""_s});
    VEL_TRY_VERIFY(refused.isFinished());
    QCOMPARE(refused.error().type(), QDBusError::InvalidArgs);
    recorder.answer.refusal = ShowRefusal{ShowRefusal::Reason::Missing, u"No such file"_s};
    QDBusPendingCall missing =
        callFileManager(m_other, u"ShowFolders"_s, {QStringList{u"file:///gone"_s}, u""_s});
    VEL_TRY_VERIFY(missing.isFinished());
    QCOMPARE(missing.error().name(), u"org.freedesktop.DBus.Error.FileNotFound"_s);
    recorder.answer.refusal = ShowRefusal{ShowRefusal::Reason::NotReachable, u"Not in time"_s};
    QDBusPendingCall hung =
        callFileManager(m_other, u"ShowItems"_s, {QStringList{u"file:///mnt/hung/f"_s}, u""_s});
    VEL_TRY_VERIFY(hung.isFinished());
    QCOMPARE(hung.error().type(), QDBusError::Timeout);
    QCOMPARE(hung.error().message(), u"Not in time"_s);

    // A call of another shape never reaches the program.
    QDBusPendingCall malformed =
        callFileManager(m_other, u"ShowItems"_s, {QStringList{u"file:///etc/hosts"_s}});
    VEL_TRY_VERIFY(malformed.isFinished());
    QCOMPARE(malformed.error().type(), QDBusError::InvalidArgs);
    QCOMPARE(recorder.requests.size(), 4);
}

// A request that waits for the disk is answered later; the calls after it are answered
// meanwhile, each with its own answer.
void TestAppInstance::aRequestAnsweredLaterLetsTheNextOnesThrough()
{
    const auto instance = makeSessionAppInstance(u"first"_s);
    QCOMPARE(instance->claim(), AppInstance::Claim::Claimed);
    ShowRecorder recorder;
    recorder.holding = true;
    instance->serve(recorder.handler());

    QDBusPendingCall waiting =
        callFileManager(m_other, u"ShowItems"_s, {QStringList{u"file:///mnt/hung/f"_s}, u""_s});
    VEL_TRY_COMPARE(recorder.held.size(), 1);
    recorder.holding = false;
    QDBusPendingCall next =
        callFileManager(m_other, u"ShowFolders"_s, {QStringList{u"file:///tmp"_s}, u""_s});
    VEL_TRY_VERIFY(next.isFinished());
    QVERIFY2(!next.isError(), qPrintable(next.error().message()));
    QVERIFY(!waiting.isFinished());

    recorder.held.takeFirst()(
        ShowAnswer{ShowRefusal{ShowRefusal::Reason::NotReachable, u"Not in time"_s}, {}});
    VEL_TRY_VERIFY(waiting.isFinished());
    QCOMPARE(waiting.error().type(), QDBusError::Timeout);
}

// The desktop's own file manager keeps the name while it runs; the program takes over
// the calls once it leaves.
void TestAppInstance::fileManagerNameWaitsForTheDesktopsOwn()
{
    QVERIFY(m_other.registerService(fileManager));
    const auto instance = makeSessionAppInstance(u"first"_s);
    QCOMPARE(instance->claim(), AppInstance::Claim::Claimed);
    ShowRecorder recorder;
    instance->serve(recorder.handler());
    QCOMPARE(m_other.interface()->serviceOwner(fileManager).value(), m_other.baseService());

    QVERIFY(m_other.unregisterService(fileManager));
    VEL_TRY_VERIFY(m_other.interface()->serviceOwner(fileManager).value() != m_other.baseService());
    QDBusPendingCall shown =
        callFileManager(m_other, u"ShowItems"_s, {QStringList{u"file:///etc/hosts"_s}, u""_s});
    VEL_TRY_VERIFY(shown.isFinished());
    QVERIFY2(!shown.isError(), qPrintable(shown.error().message()));
    QCOMPARE(recorder.requests.size(), 1);
}

VEL_TEST_MAIN_CORE(TestAppInstance)
#include "test_app_instance.moc"
