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

// A character the line editor or the terminal acts on: below U+0020, U+007F, or one of
// U+0080..U+009F.
bool isControlCharacter(QChar character);

// Whether a path can be typed as it is: no control character and only bytes that are
// valid UTF-8.
bool isTypeable(const QString &path);

// Pasted text as it may reach the program: every control character removed (ESC and ^C
// among them) apart from tabs and line ends, which belong to the text.
QString pasteableText(const QString &text);

} // namespace TerminalText
} // namespace Core
