#include "remote_server/remote_hub.h"

#include "core/logging.h"

#include <QPointer>

namespace Remote::Server {

using Protocol::RemoteInbound;
using Protocol::RemoteOutbound;

namespace {

// The reason the hub itself gives for a folder it cannot list; a fixed text that both
// ends know, not a translated one.
const QString cannotOpen = QStringLiteral("開けません");

QString nameOf(const QString &path)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    return last.isEmpty() ? QStringLiteral("/") : last;
}

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Compilers without class template argument deduction for aggregates need the guide.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

RemoteHub::RemoteHub(QString macName, Protocol::RemoteSealer sealer,
                     Core::RemoteTerminalSource *terminals, Protocol::RemoteFileSource *files,
                     QObject *parent)
    : QObject(parent), m_macName(std::move(macName)), m_sealer(std::move(sealer)),
      m_terminals(terminals), m_files(files)
{
}

qint64 RemoteHub::sessionID(const QString &path)
{
    if (const auto it = m_ids.constFind(path); it != m_ids.constEnd())
        return *it;
    const qint64 id = m_nextID++;
    m_ids.insert(path, id);
    m_paths.insert(id, path);
    return id;
}

QList<Protocol::RemoteSessionMeta> RemoteHub::sessionList()
{
    QList<Protocol::RemoteSessionMeta> list;
    if (!m_terminals)
        return list;
    for (const Core::RemoteTerminalInfo &info : m_terminals->remoteSessions()) {
        list.append({sessionID(info.path), info.path, nameOf(info.path), info.cols, info.rows,
                     info.busy, info.llm, info.unread, info.activity, info.visible});
    }
    return list;
}

void RemoteHub::send(const RemoteInbound &message, RemoteClientKey to)
{
    const auto it = m_clients.find(to);
    if (it == m_clients.end())
        return;
    it->second.send(m_sealer.sealUtf8(message.encodedUtf8()));
}

void RemoteHub::broadcast(const RemoteInbound &message)
{
    const QByteArray sealed = m_sealer.sealUtf8(message.encodedUtf8());
    // A send may detach a client (a transport that finds its socket gone), so the
    // table is walked over a copy of its keys.
    std::vector<RemoteClientKey> keys;
    for (const auto &entry : m_clients)
        keys.push_back(entry.first);
    for (const RemoteClientKey &key : keys) {
        if (const auto it = m_clients.find(key); it != m_clients.end())
            it->second.send(sealed);
    }
}

void RemoteHub::broadcastSessions()
{
    if (!m_clients.empty())
        broadcast(RemoteInbound::Sessions{sessionList()});
}

void RemoteHub::attach(RemoteClientKey client, Send send, Counting counting)
{
    if (const auto old = m_clients.find(client); old != m_clients.end())
        forget(old);
    m_clients[client] = Client{std::move(send), std::nullopt, false};
    if (counting == Counting::AtOnce)
        count(client);
    const auto [host, port] = m_localAddress ? m_localAddress() : std::pair<QString, quint16>{};
    this->send(RemoteInbound::Hello{m_macName, protocolVersion, host, port}, client);
    this->send(RemoteInbound::Sessions{sessionList()}, client);
}

void RemoteHub::count(RemoteClientKey client)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end() || it->second.counted)
        return;
    it->second.counted = true;
    ++m_counted;
    Q_EMIT clientCountChanged(m_counted);
}

void RemoteHub::forget(std::map<RemoteClientKey, Client>::iterator client)
{
    const bool counted = client->second.counted;
    m_clients.erase(client);
    if (!counted)
        return;
    --m_counted;
    Q_EMIT clientCountChanged(m_counted);
}

bool RemoteHub::isCounted(RemoteClientKey client) const
{
    const auto it = m_clients.find(client);
    return it != m_clients.end() && it->second.counted;
}

void RemoteHub::detach(RemoteClientKey client)
{
    if (const auto it = m_clients.find(client); it != m_clients.end())
        forget(it);
}

void RemoteHub::detachAll(RemoteTransport transport)
{
    const qsizetype before = m_counted;
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it->first.transport != transport) {
            ++it;
            continue;
        }
        m_counted -= it->second.counted ? 1 : 0;
        it = m_clients.erase(it);
    }
    if (m_counted != before)
        Q_EMIT clientCountChanged(m_counted);
}

std::optional<qint64> RemoteHub::watching(RemoteClientKey client) const
{
    const auto it = m_clients.find(client);
    return it == m_clients.end() ? std::nullopt : it->second.watching;
}

void RemoteHub::receive(const QString &text, RemoteClientKey from)
{
    // Only a companion's request proves the pairing: the messages this side sends, which
    // anyone who carries them could send back, are refused by the reader.
    std::optional<RemoteOutbound> message;
    const auto opened = m_sealer.open(text, [&](const QString &plain) {
        message = RemoteOutbound::decode(plain);
        return message.has_value();
    });
    if (!opened || !message)
        return;
    count(from);
    if (!m_record) {
        act(*message, from);
        return;
    }
    if (m_unrecorded.size() >= size_t(maxUnrecorded)) {
        qCWarning(lcRemote) << "a message from a companion is dropped: the record of"
                            << m_unrecorded.size() << "earlier ones is still being written";
        return;
    }
    const quint64 serial = ++m_lastSerial;
    m_unrecorded.push_back({std::move(*message), from, serial});
    m_record([hub = QPointer<RemoteHub>(this), serial] {
        if (hub)
            hub->recorded(serial);
    });
}

void RemoteHub::recorded(quint64 serial)
{
    const QPointer<RemoteHub> alive(this);
    while (alive && !m_unrecorded.empty() && m_unrecorded.front().serial <= serial) {
        const Unrecorded next = std::move(m_unrecorded.front());
        m_unrecorded.pop_front();
        act(next.message, next.from);
    }
}

void RemoteHub::act(const RemoteOutbound &message, RemoteClientKey from)
{
    std::visit(Overloaded{
                   [&](const RemoteOutbound::Subscribe &m) { subscribe(m.id, from); },
                   [&](const RemoteOutbound::Input &m) {
                       if (const auto path = pathOf(m.id); path && m_terminals)
                           m_terminals->remoteInput(*path, m.data);
                   },
                   [&](const RemoteOutbound::Resize &m) { resize(m, from); },
                   [&](const RemoteOutbound::RestoreSize &m) {
                       const auto path = pathOf(m.id);
                       if (!path)
                           return;
                       if (m_terminals)
                           m_terminals->remoteRestoreSize(*path);
                       afterResize(m.id, from);
                   },
                   [&](const RemoteOutbound::List &m) { list(m.path, from); },
                   [&](const RemoteOutbound::Reveal &m) {
                       if (m_files)
                           m_files->reveal(m.path);
                   },
                   [&](const RemoteOutbound::Preview &m) { preview(m.path, from); },
                   [](const RemoteOutbound::Ping &) {},
                   [&](const RemoteOutbound::Shelf &) { shelf(from); },
               },
               message.value);
}

void RemoteHub::subscribe(qint64 id, RemoteClientKey from)
{
    const auto path = pathOf(id);
    if (!path)
        return;
    if (const auto it = m_clients.find(from); it != m_clients.end())
        it->second.watching = id;
    send(RemoteInbound::Snapshot{id, snapshotOf(*path)}, from);
}

// Sizes outside the bounds are dropped here, before the terminal side could remember
// the session's own size for a request it will not carry out.
void RemoteHub::resize(const RemoteOutbound::Resize &request, RemoteClientKey from)
{
    const auto path = pathOf(request.id);
    if (!path)
        return;
    if (request.cols < minColumns || request.cols > maxColumns || request.rows < minRows ||
        request.rows > maxRows)
        return;
    if (m_terminals)
        m_terminals->remoteResize(*path, request.cols, request.rows);
    afterResize(request.id, from);
}

void RemoteHub::afterResize(qint64 id, RemoteClientKey from)
{
    broadcastSessions();
    const auto it = m_clients.find(from);
    if (it == m_clients.end() || it->second.watching != id)
        return;
    if (const auto path = pathOf(id))
        send(RemoteInbound::Snapshot{id, snapshotOf(*path)}, from);
}

void RemoteHub::list(const QString &path, RemoteClientKey from)
{
    const auto answer = [hub = QPointer<RemoteHub>(this), path,
                         from](const std::optional<QList<Protocol::RemoteEntry>> &entries) {
        if (!hub)
            return;
        if (entries)
            hub->send(RemoteInbound::Listing{path, *entries}, from);
        else
            hub->send(RemoteInbound::ListingFailed{path, cannotOpen}, from);
    };
    // The folder is read off the main thread and may take long (a mount that stopped
    // answering): other requests are answered meanwhile, and this one once it is in.
    if (m_files)
        m_files->list(path, answer);
    else
        answer(std::nullopt);
}

void RemoteHub::shelf(RemoteClientKey from)
{
    // Whether each place is still there is asked of its disk: the answer may come later,
    // and by then the hub may be gone or the client detached.
    const auto answer = [hub = QPointer<RemoteHub>(this),
                         from](const QList<Protocol::RemoteShelfSection> &sections) {
        if (hub)
            hub->send(RemoteInbound::Shelf{sections}, from);
    };
    if (m_files)
        m_files->shelf(answer);
    else
        answer({});
}

void RemoteHub::preview(const QString &path, RemoteClientKey from)
{
    if (!m_files) {
        send(RemoteInbound::PreviewFailed{path, cannotOpen}, from);
        return;
    }
    // The answer may come later; by then the hub may be gone or the client detached.
    m_files->preview(path, [hub = QPointer<RemoteHub>(this), from](const RemoteInbound &reply) {
        if (hub)
            hub->send(reply, from);
    });
}

void RemoteHub::output(const QString &path, const QByteArray &data)
{
    if (data.isEmpty() || m_clients.empty())
        return;
    const qint64 id = sessionID(path);
    std::vector<Send> watchers;
    for (const auto &[key, client] : m_clients) {
        if (client.watching == id)
            watchers.push_back(client.send);
    }
    if (watchers.empty())
        return;
    // One box for all watchers: they hold the same key, and each remembers the nonces it
    // opened on its own, so sharing the box costs no safety and saves a cipher pass and
    // an encoding per watcher.
    const QByteArray sealed =
        m_sealer.sealUtf8(RemoteInbound(RemoteInbound::Output{id, data}).encodedUtf8());
    for (const Send &send : watchers)
        send(sealed);
}

void RemoteHub::sessionClosed(const QString &path)
{
    const auto it = m_ids.constFind(path);
    if (it == m_ids.constEnd())
        return;
    const qint64 id = *it;
    m_ids.erase(it);
    m_paths.remove(id);
    broadcast(RemoteInbound::Exit{id});
    for (auto &entry : m_clients) {
        if (entry.second.watching == id)
            entry.second.watching.reset();
    }
    broadcastSessions();
}

std::optional<QString> RemoteHub::pathOf(qint64 id) const
{
    const auto it = m_paths.constFind(id);
    return it == m_paths.constEnd() ? std::nullopt : std::optional(*it);
}

QByteArray RemoteHub::snapshotOf(const QString &path) const
{
    return m_terminals ? m_terminals->remoteSnapshot(path) : QByteArray();
}

} // namespace Remote::Server
