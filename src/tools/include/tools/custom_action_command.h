#pragma once

#include <QString>
#include <QStringList>

namespace Tools {

// The command line a custom action runs for the given files: the command trimmed of
// white space and line ends, with each "{files}" that stands outside quotes replaced by
// the files' paths, each in single quotes; without such a placeholder the quoted paths
// follow after one space. A "{files}" inside single or double quotes (or escaped with a
// backslash) stays as it is written: a quoted path pasted inside double quotes would let
// a name holding "$(...)" or a backquote run as a command. Empty when the command is
// empty.
QString customActionCommandLine(const QString &command, const QStringList &files);

} // namespace Tools
