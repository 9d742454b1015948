#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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

// The shaped globs of the glob file of every data folder's MIME database ("mime/globs2"
// under $XDG_DATA_HOME and $XDG_DATA_DIRS), at most `mostOfAFile` of each. None when
// there is no such file, or when one of them is no regular file (a FIFO there would hold
// the listing for ever), larger than any glob file or unreadable: the database itself
// then answers.
std::optional<QStringList> installedShapedMimeGlobs(qsizetype mostOfAFile);

} // namespace Core
