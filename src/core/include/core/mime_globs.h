#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

namespace Core {

// Whether a MIME glob is a plain ending ("*.txt"), which decides a name by the part from
// its first dot on.
bool isEndingGlob(const QString &pattern);

// The globs of a shared MIME database's glob file (mime/globs2, lines of
// "weight:type:glob[:flags]") that are more than a plain ending: whole names
// ("Makefile"), beginnings ("README*") and other shapes ("*~"). Each of them costs a look
// at every name listed, and the file is written by another program: the system's has a
// thousand short lines, of which a few dozen are such globs, so the file is read no
// further than 4 MB, a line no longer than any glob, and at most `most` globs are kept.
QStringList shapedMimeGlobs(QIODevice &file, qsizetype most);

} // namespace Core
