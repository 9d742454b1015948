#pragma once

// Shell sessions on fake pseudo-terminals for tests of the session store and what
// shows it: each made session's terminal is kept by its folder's key, so a test can
// push output, move the foreground job or end the shell.

#include "platform/fake_pseudo_terminal.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"

#include <QHash>

#include <functional>

namespace Terminal::Testing {

// Runs the work and its result at once, on the calling thread: a store's logic tested
// step by step, where the threads the application uses are not the question.
inline void runAtOnce(QObject *, std::function<void()> work, std::function<void()> done)
{
    work();
    done();
}

struct FakeShells
{
    QHash<QString, Platform::FakePseudoTerminal *> terminals;

    TerminalSessionStore::SessionFactory factory()
    {
        return [this](const QString &folder) {
            auto *terminal = new Platform::FakePseudoTerminal;
            terminals.insert(TerminalSessionStore::sessionKey(folder), terminal);
            auto session = std::make_unique<ShellSession>(
                std::unique_ptr<Platform::PseudoTerminal>(terminal), 40, 5);
            (void)session->start({});
            return session;
        };
    }
};

} // namespace Terminal::Testing
