#pragma once

#include "core/remote_terminal_source.h"
#include "remote_protocol/remote_file_source.h"

#include <QObject>
#include <QPointer>

namespace Remote::Server {

// The process's remote-access server as the windows see it: the terminal source and
// the file source it serves (those of the window shown last, held without owning
// them), the stored switch that turns remote access on, and whether it runs. Made once
// at start-up and handed to every window; nothing in a window stops it.
class RemoteServer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The sources lapse when their owner (the window's session store or file
    // provider) is destroyed.
    void setSource(Core::RemoteTerminalSource *source, QObject *owner);
    void setFileSource(Protocol::RemoteFileSource *source, QObject *owner);
    Core::RemoteTerminalSource *source() const;
    Protocol::RemoteFileSource *fileSource() const;

    // The stored switch of the remote identity.
    virtual bool isEnabled() const = 0;
    virtual bool isRunning() const = 0;
    // Starts serving; the outcome is announced through runningChanged().
    virtual void start() = 0;

Q_SIGNALS:
    void runningChanged(bool running);

private:
    Core::RemoteTerminalSource *m_source = nullptr;
    QPointer<QObject> m_sourceOwner;
    Protocol::RemoteFileSource *m_fileSource = nullptr;
    QPointer<QObject> m_fileSourceOwner;
};

// What a window does when it is first shown: it makes its sources the server's and
// starts the server when remote access is switched on and the server is not running
// yet. A later window re-targets a running server without restarting it.
void connectRemoteServer(RemoteServer &server, Core::RemoteTerminalSource *source,
                         QObject *sourceOwner);

// Stands in until remote access is built into the application: switched off, never
// running.
class IdleRemoteServer final : public RemoteServer
{
    Q_OBJECT
public:
    using RemoteServer::RemoteServer;

    bool isEnabled() const override { return false; }
    bool isRunning() const override { return false; }
    void start() override {}
};

} // namespace Remote::Server
