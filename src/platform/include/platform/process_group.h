#pragma once

#include <QtGlobal>

class QProcess;

namespace Platform {

// A program that may start children of its own (a hook, a helper) runs in a process
// group of its own, so that ending it ends them too. No fake: the tests start real
// programs and look for their children.

// Makes the program `process` starts next lead a new process group. Call before start().
void startInNewProcessGroup(QProcess &process);
// Kills every process of the group that `leader` leads.
void killProcessGroup(qint64 leader);

} // namespace Platform
