#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Terminal {

// Text the terminal hands on for the user: copied out of it, or typed into it.

// Copied lines without the indentation they share, so a block copied from the middle
// of indented output pastes flush left. A first line that starts at column 0 (the
// selection began mid-line) is kept whole and does not count.
QString stripCommonIndent(const QString &text);

// Whether a path can be typed at a shell prompt as it is: no control character (the
// line editor would act on it) and nothing that is not valid UTF-8 (it would change).
bool isTypeablePath(const QString &path);

// The paths quoted for the shell, joined by spaces and followed by one space, ready to
// be typed; none when any of them is not typeable or there are none.
std::optional<QString> droppedPathsText(const QStringList &paths);

} // namespace Terminal
