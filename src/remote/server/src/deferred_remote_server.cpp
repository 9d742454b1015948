#include "remote_server/deferred_remote_server.h"

#include "remote_server/remote_identity.h"

#include "core/loaded_module.h"
#include "core/localized_text.h"
#include "platform/host_name.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace Remote::Server {

const RemoteAccessParts *loadRemoteAccessModule()
{
    static const RemoteAccessParts *const parts = [] {
        const auto entry = reinterpret_cast<RemoteAccessPartsEntry>(Core::loadedModuleEntry(
            "velmora-remote.so", VELMORA_REMOTE_MODULE, remoteAccessPartsSymbol));
        return entry ? entry() : nullptr;
    }();
    return parts;
}

DeferredRemoteServer::DeferredRemoteServer(bool enabled, LoadParts loadParts,
                                           MakeHostName makeHostName, QObject *parent)
    : RemoteServer(parent), m_enabled(enabled), m_loadParts(std::move(loadParts)),
      m_makeHostName(std::move(makeHostName))
{
}

DeferredRemoteServer::~DeferredRemoteServer() = default;

bool DeferredRemoteServer::takeStored(StoredRemoteIdentity stored)
{
    m_enabled = stored.switchedOn();
    if (m_server)
        return false;
    m_stored = std::move(stored);
    return true;
}

bool DeferredRemoteServer::isEnabled() const
{
    return m_server ? m_server->isEnabled() : m_enabled;
}

bool DeferredRemoteServer::isRunning() const
{
    return m_server && m_server->isRunning();
}

void DeferredRemoteServer::start()
{
    if (RemoteServer *real = server())
        real->start();
}

RemoteServer *DeferredRemoteServer::server()
{
    if (m_server || m_loadTried)
        return m_server.get();
    m_loadTried = true;
    m_parts = m_loadParts();
    if (!m_parts)
        return nullptr;
    m_hostName = m_makeHostName();
    m_server.reset(m_parts->makeServer(*this, *m_hostName, std::exchange(m_stored, std::nullopt)));
    connect(m_server.get(), &RemoteServer::runningChanged, this, &RemoteServer::runningChanged);
    return m_server.get();
}

// Without its module the page says why it holds nothing, rather than showing a blank.
QWidget *DeferredRemoteServer::makeSettingsTab(const QString &appName, QWidget *parent)
{
    if (RemoteServer *real = server())
        return m_parts->makeSettingsTab(*real, appName, parent);
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *text = new QLabel(Core::localizedText(
        QStringLiteral("この {0} にはリモートアクセスの部品が入っていないため、iPhone・iPad から"
                       "は使えません。{0} を入れ直してください。"),
        QStringLiteral("This copy of {0} lacks its remote-access part, so iPhone and iPad "
                       "access is unavailable. Reinstall {0} to use it."),
        appName));
    text->setObjectName(QStringLiteral("remoteUnavailable"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

bool DeferredRemoteServer::hasCompanions() const
{
    return m_server && m_server->hasCompanions();
}

void DeferredRemoteServer::forwardOutput(const QString &path, const QByteArray &bytes)
{
    if (m_server)
        m_server->forwardOutput(path, bytes);
}

void DeferredRemoteServer::forwardClosed(const QString &path)
{
    if (m_server)
        m_server->forwardClosed(path);
}

void DeferredRemoteServer::forwardSessions()
{
    if (m_server)
        m_server->forwardSessions();
}

} // namespace Remote::Server

// Its meta-object code here rather than with the others of the library: they hold the
// network classes, which the program keeps out of its start.
#include "remote_server/moc_deferred_remote_server.cpp"
