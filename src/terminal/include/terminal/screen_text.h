#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Terminal {

// Reading a terminal's visible text the way a person glancing at it would: without the
// frames, bullets and key hints that command-line tools draw, to find the question a
// program asks or its last words. Pure functions of the lines handed in, top to bottom.

// The line without frame glyphs, leading bullets and surrounding space; none when
// nothing readable is left or the line is a key hint of an AI tool.
std::optional<QString> cleanScreenLine(const QString &line);

// Cuts a text longer than `maxLength` characters and ends it with "…".
QString truncatedText(const QString &text, int maxLength);

// The last block of readable lines (at most `maxLines`), joined by spaces.
std::optional<QString> lastMeaningfulLine(const QStringList &lines, int maxLines, int maxLength);

// "1. Yes", "2) No": a numbered choice of a menu.
bool isOptionLine(const QString &cleaned);
// "Proceed?", "Do you want to proceed ...": a question that says nothing by itself.
bool isGenericConfirmation(const QString &cleaned);

// The question the program asks near the bottom of the screen; a bare confirmation
// gets the line above it as its context ("Run the migration：Proceed?").
std::optional<QString> extractQuestion(const QStringList &lines, int depth, int maxLength);

// A "Recap: ..." summary line, whose notifications are not worth sending.
bool isRecapLine(const std::optional<QString> &text);

} // namespace Terminal
