#pragma once

#include <QString>
#include <QStringList>

namespace Tools {

// A custom action runs its command as a shell script whose positional parameters are
// the selected paths ("<shell> -lc SCRIPT NAME PATH..."), so that a file name reaches the
// command as data and is never read by the shell as code, however it is quoted.

// The script for a command: the command trimmed of white space and line ends, with each
// "{files}" replaced by the shell's way to write all parameters where it stands: "$@" in
// a plain word (also in the words of $(...) and `...`), $@ inside double quotes and in
// the text of a here-document, '"$@"' inside single quotes (leaving the quotes around it
// and entering them again). In a comment, or in a here-document whose text the shell
// does not expand, it stays as written, and so it does in $((...)), where the shell
// would evaluate a name as an expression; escaped with a backslash it is plain text.
// Where a shell or eval parses the text again (secondParses), the names go joined by
// spaces ("$*" written as above), for that parse to split; the runner lets a command of
// that kind run only on names that hold nothing it could run. A command without a
// placeholder gets "$@" after one space when there are files. Empty when the command
// is empty.
QString customActionScript(const QString &command, bool withFiles);

// The shell that runs the script: the login shell when it reads the POSIX shell's
// language (bash, dash, zsh, ksh and the like), otherwise /bin/sh.
QString customActionShell(const QString &loginShell);

// The arguments that make `shell` run the script on the files: "-lc", the script, the
// name it runs under ($0) and the paths.
QStringList customActionArguments(const QString &shell, const QString &script,
                                  const QStringList &files);

} // namespace Tools
