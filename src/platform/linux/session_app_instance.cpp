#include "platform/app_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QLoggingCategory>

#include <chrono>
#include <utility>

namespace Platform {
namespace {

Q_LOGGING_CATEGORY(lcInstance, "com.tessaline.app.instance", QtWarningMsg)

const QString ownService = QStringLiteral("com.tessaline.Velmora");
const QString ownPath = QStringLiteral("/com/tessaline/Velmora");
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// A running instance may still be building its first window when a second start asks;
// one that has not answered by then is taken to hang.
constexpr auto handOverBound = std::chrono::seconds(10);

struct Method
{
    QString name;
    ShowRequest::Kind kind;
};

using Delivery = std::function<void(const QDBusMessage &, const ShowRequest &)>;

// One object of one interface whose methods each take a list of URIs, and for the
// file-manager interface a start-up id after it, which nothing here uses: the window
// comes forward on its own.
class ShowObject final : public QDBusVirtualObject
{
public:
    ShowObject(QString interface, QString signature, QList<Method> methods, Delivery deliver)
        : m_interface(std::move(interface)), m_signature(std::move(signature)),
          m_methods(std::move(methods)), m_deliver(std::move(deliver))
    {
    }

    QString introspect(const QString &) const override
    {
        QString xml = QStringLiteral("<interface name=\"%1\">").arg(m_interface);
        for (const Method &method : m_methods) {
            xml += QStringLiteral("<method name=\"%1\"><arg name=\"uris\" type=\"as\" "
                                  "direction=\"in\"/>")
                       .arg(method.name);
            if (m_signature.size() > 2)
                xml += QStringLiteral("<arg name=\"startup_id\" type=\"s\" direction=\"in\"/>");
            // A later start prints what the running instance could not show.
            if (method.kind == ShowRequest::Kind::Open)
                xml += QStringLiteral("<arg name=\"unshown\" type=\"as\" direction=\"out\"/>");
            xml += QStringLiteral("</method>");
        }
        return xml + QStringLiteral("</interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (!message.interface().isEmpty() && message.interface() != m_interface)
            return false;
        for (const Method &method : m_methods) {
            if (method.name != message.member())
                continue;
            if (message.signature() != m_signature) {
                connection.send(message.createErrorReply(
                    QDBusError::InvalidArgs,
                    QStringLiteral("%1 takes (%2)").arg(method.name, m_signature)));
                return true;
            }
            m_deliver(message, {method.kind, message.arguments().constFirst().toStringList()});
            return true;
        }
        return false;
    }

private:
    QString m_interface;
    QString m_signature;
    QList<Method> m_methods;
    Delivery m_deliver;
};

QString errorName(ShowRefusal::Reason reason)
{
    switch (reason) {
    case ShowRefusal::Reason::NotLocal:
        return QDBusError::errorString(QDBusError::InvalidArgs);
    case ShowRefusal::Reason::Missing:
        break;
    case ShowRefusal::Reason::NotReachable:
        return QDBusError::errorString(QDBusError::Timeout);
    }
    return QStringLiteral("org.freedesktop.DBus.Error.FileNotFound");
}

// The reply to a request's message: an error for a refusal; for a later start's request,
// what could not be shown; else an empty reply, as the file-manager interface has it.
QDBusMessage replyTo(const QDBusMessage &message, ShowRequest::Kind kind, const ShowAnswer &answer)
{
    if (answer.refusal)
        return message.createErrorReply(errorName(answer.refusal->reason), answer.refusal->message);
    if (kind == ShowRequest::Kind::Open)
        return message.createReply(QVariant(answer.unshown));
    return message.createReply();
}

class SessionAppInstance final : public AppInstance
{
public:
    explicit SessionAppInstance(const QString &connectionName)
        : m_connectionName(connectionName), m_bus(connectionName)
    {
    }

    ~SessionAppInstance() override
    {
        letGo();
        if (!m_connectionName.isEmpty())
            QDBusConnection::disconnectFromBus(m_connectionName);
    }

    void letGo() override
    {
        if (m_fileManager) {
            m_bus.unregisterObject(fileManagerPath);
            m_bus.interface()->unregisterService(fileManagerService);
            m_fileManager.reset();
        }
        if (m_own) {
            m_bus.unregisterObject(ownPath);
            m_bus.interface()->unregisterService(ownService);
            m_own.reset();
        }
        m_handler = {};
        m_waiting.clear();
    }

    Claim claim() override
    {
        // Connected here, not when made: the services are made while a worker connects.
        m_bus = m_connectionName.isEmpty()
                    ? QDBusConnection::sessionBus()
                    : QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
        if (!m_bus.isConnected())
            return Claim::NoBus;
        // The object is there before the name, so a second start never finds the name
        // without it.
        m_own = std::make_unique<ShowObject>(
            ownService, QStringLiteral("as"),
            QList<Method>{{QStringLiteral("Open"), ShowRequest::Kind::Open}},
            [this](const QDBusMessage &message, const ShowRequest &request) {
                deliver(message, request);
            });
        if (!m_bus.registerVirtualObject(ownPath, m_own.get())) {
            m_own.reset();
            return Claim::NoBus;
        }
        const auto reply = m_bus.interface()->registerService(
            ownService, QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
            return Claim::Claimed;
        m_bus.unregisterObject(ownPath);
        m_own.reset();
        return reply.isValid() ? Claim::HeldElsewhere : Claim::NoBus;
    }

    std::optional<QStringList> handOver(const ShowRequest &request) override
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(ownService, ownPath, ownService, QStringLiteral("Open"));
        call << request.uris;
        const QDBusMessage reply = m_bus.call(
            call, QDBus::Block,
            int(std::chrono::duration_cast<std::chrono::milliseconds>(handOverBound).count()));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qCWarning(lcInstance) << "the running instance did not answer:" << reply.errorMessage();
            return std::nullopt;
        }
        // An instance of an earlier version answers with nothing.
        return reply.arguments().value(0).toStringList();
    }

    void serve(Handler handler) override
    {
        if (!m_own)
            return;
        m_handler = std::move(handler);
        for (const auto &[message, request] : std::exchange(m_waiting, {}))
            answer(message, request);
        m_fileManager = std::make_unique<ShowObject>(
            fileManagerService, QStringLiteral("ass"),
            QList<Method>{
                {QStringLiteral("ShowFolders"), ShowRequest::Kind::ShowFolders},
                {QStringLiteral("ShowItems"), ShowRequest::Kind::ShowItems},
                {QStringLiteral("ShowItemProperties"), ShowRequest::Kind::ShowItemProperties}},
            [this](const QDBusMessage &message, const ShowRequest &request) {
                deliver(message, request);
            });
        if (!m_bus.registerVirtualObject(fileManagerPath, m_fileManager.get())) {
            m_fileManager.reset();
            return;
        }
        // In the queue behind the desktop's own file manager, if one holds the name:
        // this program answers once that one leaves, and gives way to one that asks.
        (void)m_bus.interface()->registerService(fileManagerService,
                                                 QDBusConnectionInterface::QueueService,
                                                 QDBusConnectionInterface::AllowReplacement);
    }

private:
    void deliver(const QDBusMessage &message, const ShowRequest &request)
    {
        if (m_handler)
            answer(message, request);
        else
            m_waiting.append({message, request});
    }

    // The reply may come after this call returns: the handler waits for the disk off the
    // main thread and serves later requests meanwhile. It holds the connection and the
    // message themselves, so that it also works after this object is gone.
    void answer(const QDBusMessage &message, const ShowRequest &request)
    {
        m_handler(request, [bus = m_bus, message, kind = request.kind](const ShowAnswer &answer) {
            bus.send(replyTo(message, kind, answer));
        });
    }

    QString m_connectionName;
    QDBusConnection m_bus;
    std::unique_ptr<ShowObject> m_own;
    std::unique_ptr<ShowObject> m_fileManager;
    Handler m_handler;
    QList<std::pair<QDBusMessage, ShowRequest>> m_waiting;
};

} // namespace

std::unique_ptr<AppInstance> makeSessionAppInstance(const QString &connectionName)
{
    return std::make_unique<SessionAppInstance>(connectionName);
}

} // namespace Platform
