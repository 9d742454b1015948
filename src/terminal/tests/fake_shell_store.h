/*
 * Gives tests a session store whose factory starts each folder's shell on a fake pseudo-terminal
 * of the size given at construction, and records that terminal under the folder's session key so a
 * test can reach it. The store reads monotonic time from clock and wall time from wallNow, which
 * later moves together. It runs its background work inline through runAtOnce.
 */
#pragma once

#include "fake_shells.h"
#include "platform/fake_process_table.h"
#include "platform/fake_pseudo_terminal.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"

#include "testsupport/fake_clock.h"

#include <QDateTime>
#include <QHash>
#include <QSize>

#include <memory>

namespace TestShells {

// A session store of fake shells of the given size and a fake process table, told the
// time by clocks the test moves.
struct FakeShellStore
{
    explicit FakeShellStore(QSize size = {80, 24}) : m_size(size) {}

    // Declared before store: the store's options are given this pointer when store is built, and
    // the test adds processes to the same table afterwards.
    std::shared_ptr<Platform::FakeProcessTable> processes =
        std::make_shared<Platform::FakeProcessTable>();
    TestSupport::FakeClock clock;
    QDateTime wallNow = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QHash<QString, Platform::FakePseudoTerminal *> terminals;
    Terminal::TerminalSessionStore store{{
        [this](const QString &folder) {
            // The session takes ownership through the unique_ptr below, so the raw pointer kept in
            // terminals is valid only while that session lives.
            auto *terminal = new Platform::FakePseudoTerminal;
            terminals.insert(Terminal::TerminalSessionStore::sessionKey(folder), terminal);
            auto session = std::make_unique<Terminal::ShellSession>(
                std::unique_ptr<Platform::PseudoTerminal>(terminal), m_size.width(),
                m_size.height());
            (void)session->start({});
            return session;
        },
        processes,
        nullptr,
        [this] { return clock.now(); },
        [] { return true; },
        [this] { return wallNow; },
        &Terminal::Testing::runAtOnce,
    }};

    // Puts a job of the process group running these arguments in the folder's foreground.
    void runJob(const QString &folder, qint64 group, const QStringList &arguments)
    {
        // The folder's session must already exist, because value gives null for a key that is not
        // in terminals.
        terminals.value(folder)->setForegroundProcessGroup(group);
        // The entry uses group as both its process id and its group, with the fake shell as
        // parent. Its name is the last path part of the first argument, so "/usr/bin/make" is
        // named "make". Because of this, arguments must not be empty.
        processes->add({group, group, Platform::FakePseudoTerminal::shellProcessId,
                        arguments.first().section(u'/', -1)},
                       arguments);
    }
    void later(std::chrono::seconds by)
    {
        wallNow = wallNow.addSecs(by.count());
        clock.advance(by);
    }
    QSize size(const QString &folder) const
    {
        // existingSession must find the folder's session; the size is read back from its emulator
        // as columns × rows.
        const Terminal::Emulator &emulator = store.existingSession(folder)->emulator();
        return {emulator.columns(), emulator.rows()};
    }

private:
    QSize m_size;
};

} // namespace TestShells
