/*
 * Wraps a CustomActionRunner with a temporary folder, its own notification center and counters, so
 * a test can run a command through a real shell and wait for the runner's finished signal. The
 * runner's callbacks count how often the shell path was asked for and how often it sounded a beep.
 * An observer counts the files-changed notifications posted to the center. The shell field can be
 * changed before run() to point the runner at another shell.
 */
#pragma once

// Runs custom actions through a real shell in a temporary folder and waits for their end.

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "tools/custom_action_runner.h"

#include "testsupport/hang_guard.h"
#include "testsupport/temp_tree.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

struct RunnerFixture
{
    TestSupport::TempTree tree;
    Core::NotificationCenter center;
    int beeps = 0;
    int filesChanged = 0;
    int shellAsked = 0;
    QObject observer;
    QString shell = u"/bin/sh"_s;
    Tools::CustomActionRunner runner{{[this] {
                                          ++shellAsked;
                                          return shell;
                                      },
                                      [this] { ++beeps; }, &center}};
    // Declared after runner because members are built in declaration order, and the spy must
    // connect to a runner that already exists.
    QSignalSpy finished{&runner, &Tools::CustomActionRunner::finished};

    RunnerFixture()
    {
        center.observe(Core::Names::tessalineFilesChanged, &observer,
                       [this](const Core::Notification &) { ++filesChanged; });
    }

    // Runs the command and waits for its end; false when it did not end.
    bool run(const QString &command, const QStringList &files = {}, QString folder = {},
             Tools::CustomActionRunner::Refused refused = {})
    {
        if (folder.isEmpty())
            folder = tree.root();
        // finished may already have been emitted inside run(), for instance when the command is
        // refused at once, so the count from before the call is checked first; otherwise the spy
        // waits up to hangGuardMs.
        const qsizetype before = finished.size();
        runner.run({u"ID"_s, u"test"_s, command}, files, folder, std::move(refused));
        return finished.size() > before || finished.wait(TestSupport::hangGuardMs);
    }

    // Both read the last finished emission, with the exit status as its third argument and the
    // started flag as its second, so at least one run must have finished.
    int status() const { return finished.last().at(2).toInt(); }
    bool started() const { return finished.last().at(1).toBool(); }
};
