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

// The paths quoted for the shell, joined by spaces and followed by one space, ready to
// be typed; none when there are none, more than a command line takes (maxTypedPaths), or
// any of them cannot be typed as it is (a control character the line editor would act
// on, or bytes that are not UTF-8).
std::optional<QString> droppedPathsText(const QStringList &paths);

// More paths than this make a line that no shell takes in one go (and megabytes to type).
inline constexpr qsizetype maxTypedPaths = 4096;

} // namespace Terminal
