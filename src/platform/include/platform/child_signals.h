#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace Platform {

// Writing past the file size limit (`ulimit -f`) raises SIGXFSZ, whose default action
// ends the process: the program ignores it, so that such a write fails with EFBIG and
// the file operation says why. Call once at start.
void ignoreFileSizeSignal();

// In a child between fork and exec: the signals the program ignores (SIGXFSZ, and
// SIGPIPE, which the toolkit ignores) get their default action back, so that the programs it starts
// (shells, helpers, actions, Git) behave as when started from a shell. Makes only calls that are
// safe there.
void restoreSignalsInChild();

// Makes the child of `process` restore them, then run `modifier` (if any). Replaces the
// process's own modifier: call it instead of setChildProcessModifier.
void setChildModifierWithDefaultSignals(QProcess &process, std::function<void()> modifier = {});

// QProcess::startDetached (a program on the path or at a path, in a session of its own,
// nobody's child), with the default signal actions. False when it could not be run.
bool startDetachedWithDefaultSignals(const QString &program, const QStringList &arguments);

} // namespace Platform
