#pragma once

#include <QString>
#include <QStringView>
#include <Qt>

namespace Core {

// Text of its own direction inside a sentence of the interface: a file name, a path,
// a size or a number with its unit. Unicode isolates keep such a piece in its own order
// whatever surrounds it, so that right-to-left text never shows "GB 51.4" or a path
// with its folders reversed. Text that cannot go wrong (left-to-right text in a
// left-to-right interface) comes back as it is; text already isolated is not wrapped
// again. The one way the program isolates shown text: never isolate text that is used
// as a path or a name afterwards.

// A name, a size, a number with its unit: its direction taken from its first letter.
// Without a direction, the text stands in the interface language's direction. Both
// show a name as shownName() does.
QString isolatedText(const QString &text);
QString isolatedText(const QString &text, Qt::LayoutDirection surrounding);

// A path: written left to right from its root, each folder name in its own direction.
QString isolatedPath(const QString &path);
QString isolatedPath(const QString &path, Qt::LayoutDirection surrounding);

// Holds a letter written right to left (Hebrew, Arabic and the like).
bool hasRightToLeftText(QStringView text);

// The isolates that isolatedText() and isolatedPath() put in, taken out again.
QString withoutIsolates(QString text);

// Text from outside shown as a piece of one line (a program's name, a command line, a
// folder's name beside others): line breaks and tabs become spaces, other control
// characters go, and so do the text's own direction controls (embeddings, overrides,
// isolates and the direction marks). It can then neither start a line of its own nor turn the text
// after it around, and isolating it holds. For showing only: never use it as a name or a command.
QString singleLineText(const QString &text);

// A name from the disk (or a path) as the interface shows it. A name may hold
// characters that change how the text around them is drawn: a right-to-left override
// makes "photo\u202Egpj.exe" read "photoexe.jpg", and a line break hides what follows it.
// Each control character and each direction control is shown as U+FFFD, as a byte that
// is not UTF-8 is, so that what the user reads is what the name holds, in order. A name
// without such characters comes back as it is, without a copy. For showing only.
QString shownName(const QString &name);

// A tooltip that shows `text` literally. Names and paths come from outside, and Qt reads
// a tooltip as markup when it looks like markup: a name such as "<h1>a" would be drawn
// as a heading and could hide the text after it.
QString plainToolTip(const QString &text);

// Text for a button, a tab or a menu item that shows it as written. Those read "&" as the
// mark of a keyboard shortcut: a name such as "x&w.jpg" would lose its "&" and show the
// "w" underlined. Every "&" is doubled.
QString plainButtonText(QString text);

// A name inside a sentence of one line (a failure in the status bar): beyond `longest`
// characters its middle gives way to "…", so that a very long name leaves room for what
// the sentence says about it. A character written with two code units stays whole. For
// showing only; the whole name goes where the user can read it on demand.
inline constexpr qsizetype longestNameInSentence = 60;
QString shortenedName(const QString &name, qsizetype longest = longestNameInSentence);

} // namespace Core
