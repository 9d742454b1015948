#pragma once

#include <QString>
#include <QStringList>

namespace Core {

// Text typed into a terminal on the user's behalf. The shell's line editor acts on
// control characters, so a path holding one is never typed; nor is a name that is not
// UTF-8, which cannot reach the shell as the bytes it has on disk.
namespace TerminalText {

// Each path in single quotes (a quote inside written '\''), joined by single spaces.
QString shellQuotedPaths(const QStringList &paths);

// Whether a path can be typed as it is: no character below U+0020, no U+007F, none of
// U+0080..U+009F, and only bytes that are valid UTF-8.
bool isTypeable(const QString &path);

} // namespace TerminalText
} // namespace Core
