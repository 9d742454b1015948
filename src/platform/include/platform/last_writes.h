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
// Only calls that are safe after fork() run in the writer.
// A second writer for the same file waits for the one before it to end.
// False when no writer could be made: nothing is written then.
bool writeWhenLetGo(const QString &path, const QByteArray &content);

// Lets the writers go: called as the last thing before the process ends. Writers made
// afterwards start at once.
void letLastWritesStart();

} // namespace Platform
