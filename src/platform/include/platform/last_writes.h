#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// For quitting: the last content of a file of our own that the application could not
// wait to see written, because the disk may not answer. Each file is written by a small
// process of its own that outlives the application and holds none of its descriptors,
// so that a disk that hangs holds that process alone, never the application ending, its
// bus names or the next start. The writer starts on its file once the application has
// let the writers go (letLastWritesStart) or has ended, so that no write of the
// application's own still under way can land after it. It writes the content to a new
// file with mode 0600 beside the old one, syncs it and renames it over the old one, so
// that whoever reads the file meanwhile reads the old content or the new, whole; and it
// replaces the file only while it is still the one that was there when the writer
// started: a next start of the application that saved it meanwhile has the newer word.
// The writer holds a lock of the file's (in the user's runtime folder, never on the
// file's disk) from before the application ends until its content is renamed over the
// file and the folder synced: a next start that reads the file first waits for it
// (waitForLastWrite), so it neither reads the older content and then saves over the
// newer, nor has its own save replaced by the writer's.
// Only calls that are safe after fork() run in the writer.
// A second writer for the same file waits for the one before it to end.
// False when no writer could be made: nothing is written then.
bool writeWhenLetGo(const QString &path, const QByteArray &content);

// Lets the writers go: called as the last thing before the process ends. Writers made
// afterwards start at once.
void letLastWritesStart();
// For tests that play several quits in a process that goes on: writers made from now on
// wait for letLastWritesStart() again.
void holdLastWrites();

// For the writes of a quitting application that are still to land: holds the lock of the
// file at `path` that a next start waits for before it reads the file
// (waitForLastWrite), until releaseLastWriteLock(path), or, when its content goes to a
// writer meanwhile (writeWhenLetGo), until that writer is done. It never waits: the lock
// lives in the user's runtime folder, never on the file's disk, and when another process
// holds it (a writer of a run before, or a start reading the file) it is not taken and
// the answer is false.
bool holdLastWriteLock(const QString &path);
void releaseLastWriteLock(const QString &path);

// Waits until the writer of the file at `path` that an application which quit made
// (this process or one before it) has renamed its content over the file or given up; at
// once when there is none. It waits without a bound, since the writer waits on the
// file's disk: call it on a thread that may wait on that disk, before reading the file.
void waitForLastWrite(const QString &path);

} // namespace Platform
