#pragma once

#include "core/remote_terminal_source.h"
#include "remote_protocol/remote_file_source.h"
#include "remote_server/remote_terminal_sources.h"

#include <QObject>
#include <QPointer>

namespace Remote::Server {

// The process's remote-access server as the windows see it: the terminals of every
// window and the file source it serves (held without owning them), the stored switch
// that turns remote access on, and whether it runs. Made once at start-up and handed to
// every window; nothing in a window stops it.
class RemoteServer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A window's terminals join those served; they lapse when their owner (the
    // window's session store) is destroyed.
    void addSource(Core::RemoteTerminalSource *source, QObject *owner);
    // A window closes: its terminals leave those served, and companions are told that
    // the sessions they saw of it ended.
    void removeSource(Core::RemoteTerminalSource *source);
    // The file source lapses when its owner is destroyed.
    void setFileSource(Protocol::RemoteFileSource *source, QObject *owner);
    // The terminals of every window as one source.
    Core::RemoteTerminalSource *source() { return &m_terminals; }
    const RemoteTerminalSources &terminals() const { return m_terminals; }
    Protocol::RemoteFileSource *fileSource() const;

    // The stored switch of the remote identity.
    virtual bool isEnabled() const = 0;
    virtual bool isRunning() const = 0;
    // Starts serving; the outcome is announced through runningChanged().
    virtual void start() = 0;

    // What a window's terminals report on their own, passed to the companions while
    // serving: a session's output, its end, and a change of the session list. Two
    // windows may each have a shell in one folder; companions see the first window's,
    // so output of the other is not passed on, and its end is not the end of the
    // session companions see.
    void terminalOutput(const Core::RemoteTerminalSource *from, const QString &path,
                        const QByteArray &bytes);
    void terminalClosed(const Core::RemoteTerminalSource *from, const QString &path);
    void terminalSessionsChanged() { forwardSessions(); }

    // Whether any companion is attached; output goes nowhere otherwise. Public so that a
    // server standing in for another can pass on what it was told.
    virtual bool hasCompanions() const { return false; }
    virtual void forwardOutput(const QString & /*path*/, const QByteArray & /*bytes*/) {}
    virtual void forwardClosed(const QString & /*path*/) {}
    virtual void forwardSessions() {}

Q_SIGNALS:
    void runningChanged(bool running);

private:
    RemoteTerminalSources m_terminals;
    Protocol::RemoteFileSource *m_fileSource = nullptr;
    QPointer<QObject> m_fileSourceOwner;
};

// What a window does when it is first shown: its terminals join those the server
// serves. A later window adds its terminals to a running server without restarting it.
void connectRemoteServer(RemoteServer &server, Core::RemoteTerminalSource *source,
                         QObject *sourceOwner);

// What a window does once it has first painted: the server starts when remote access is
// switched on and it is not running yet. Starting loads the network part, which would
// hold up the paint if it came sooner.
void startRemoteServerIfSwitchedOn(RemoteServer &server);

} // namespace Remote::Server
