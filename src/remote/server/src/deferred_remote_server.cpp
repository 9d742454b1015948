#include "remote_server/deferred_remote_server.h"

#include "remote_server/remote_identity.h"

#include "core/loaded_module.h"
#include "core/localized_text.h"
#include "platform/host_name.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace Remote::Server {

// The lookup runs once per process; a missing module yields null, which is kept and returned on
// every later call as well.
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
                                           MakeHostName makeHostName, QObject *parent,
                                           Core::Work *work)
    : RemoteServer(parent), m_enabled(enabled), m_loadParts(std::move(loadParts)),
      m_makeHostName(std::move(makeHostName)), m_work(work)
{
}

DeferredRemoteServer::~DeferredRemoteServer() = default;

// The switch is taken in any case, but the identity only while no real server exists; made
// afterwards, it is refused with false, because the server has already been built.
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
    whenLoaded([](RemoteServer *real) {
        if (real)
            real->start();
    });
}

// After any load attempt, even a failed one, the callback runs at once. Otherwise it waits in the
// queue, and the exchange lets only the first waiting caller start a load.
void DeferredRemoteServer::whenLoaded(std::function<void(RemoteServer *)> then)
{
    if (m_loadTried) {
        then(m_server.get());
        return;
    }
    m_whenLoaded.push_back(std::move(then));
    if (std::exchange(m_loading, true))
        return;
    // The module is a file of the program's own folder: read on that disk's threads, so
    // that a disk that stopped answering holds remote access, not the window.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const Core::WorkShare share = Core::WorkShare::disk(programFolder);
    // When the ask is not taken, or ask calls this, the queue is run again through whenLoaded once
    // the share has room. The first callback asks anew and the others queue behind it.
    const auto retry = [this, share] {
        m_work->whenRoom(share, this, [this] {
            m_loading = false;
            auto waiting = std::exchange(m_whenLoaded, {});
            for (auto &then : waiting)
                whenLoaded(std::move(then));
        });
    };
    const bool asked = m_work->ask<const RemoteAccessParts *>(
        share, this, [load = m_loadParts] { return load(); },
        [this](const RemoteAccessParts *parts) { loaded(parts); }, retry);
    if (!asked)
        retry();
}

void DeferredRemoteServer::loaded(const RemoteAccessParts *parts)
{
    m_loading = false;
    // Set even when parts is null, so a missing module is reported to every later caller and never
    // loaded again.
    m_loadTried = true;
    m_parts = parts;
    if (m_parts) {
        m_hostName = m_makeHostName();
        m_server.reset(
            m_parts->makeServer(*this, *m_hostName, std::exchange(m_stored, std::nullopt)));
        connect(m_server.get(), &RemoteServer::runningChanged, this, &RemoteServer::runningChanged);
    }
    // Each waiting caller in turn; one may ask again, and is then answered at once.
    for (auto &then : std::exchange(m_whenLoaded, {}))
        then(m_server.get());
}

// Until the module is in, the page says it is loading; without its module it says why it
// holds nothing, rather than showing a blank.
QWidget *DeferredRemoteServer::makeSettingsTab(const QString &appName, QWidget *parent)
{
    if (m_server)
        return m_parts->makeSettingsTab(*m_server, appName, parent);
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(
        Core::localizedText(QStringLiteral("読み込み中…"), QStringLiteral("Loading…")), page);
    text->setObjectName(QStringLiteral("remoteLoading"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    layout->addStretch();
    // The page may be destroyed before the load ends, hence the guarded pointer. On success the
    // loading label is deleted and the real tab takes its place in the same layout.
    whenLoaded([this, page = QPointer<QWidget>(page), text, appName](RemoteServer *real) {
        if (!page)
            return;
        if (real) {
            QLayout *layout = page->layout();
            while (QLayoutItem *item = layout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            layout->addWidget(m_parts->makeSettingsTab(*real, appName, page));
            return;
        }
        text->setObjectName(QStringLiteral("remoteUnavailable"));
        text->setText(Core::localizedText(
            QStringLiteral(
                "この {0} にはリモートアクセスの部品が入っていないため、iPhone・iPad から"
                "は使えません。{0} を入れ直してください。"),
            QStringLiteral("This copy of {0} lacks its remote-access part, so iPhone and iPad "
                           "access is unavailable. Reinstall {0} to use it."),
            appName));
    });
    return page;
}

// Until the real server exists there are no companions, and the forwards below drop what they are
// given.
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
