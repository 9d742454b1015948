#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace Tools::RenameUnicode {

// The helpers that the renaming engine shares for text: regular expressions in ICU's
// syntax (whose \d and \s take every script's digits and spaces), user-perceived
// characters, and the order names are listed in. Every function may run on any thread.

// One match of a regular expression: where it starts (in UTF-16 units, as QString
// counts) and its groups, none where a group took no part in the match.
struct RegexMatch
{
    qsizetype position = 0;
    QList<std::optional<QString>> groups;
};

// Calls `found` for every match of `pattern` in `text`, in text order. A pattern that
// does not compile finds nothing.
void forEachMatch(const QString &pattern, const QString &text,
                  const std::function<void(const RegexMatch &)> &found);
// Whether `pattern` matches anywhere in `text`.
bool containsMatch(const QString &pattern, const QString &text);
// The compiled patterns kept for later searches, at most the limit.
inline constexpr int compiledPatternLimit = 64;
int compiledPatternCount();

// The text in Unicode's composed canonical form (NFC).
QString composed(const QString &text);

// The user-perceived characters (grapheme clusters) of a text, in order.
QList<QStringView> characters(QStringView text);
// A character whose first scalar has the Alphabetic property: letters of every
// script, kana, kanji, the long-vowel mark and the iteration mark.
bool isLetter(QStringView character);
// A character made only of white space scalars (spaces of every kind, line breaks).
bool isWhiteSpace(QStringView character);
// A space or tab of any kind, not a line break.
bool isBlank(QStringView character);
// Whether every scalar of the text is such a space or tab (true for the empty text); a
// line end of any kind (U+2028, U+0085, vertical tab, form feed) is not blank.
bool isAllBlank(QStringView text);
// A character whose first scalar is a number of any kind: digits of every script,
// circled and fractional numbers, CJK numerals.
bool isNumber(QStringView character);

// Sorted as a file list shows names: ICU's root order with runs of digits compared by
// value and letter case ignored; names that compare equal keep a fixed order by their
// code units.
QStringList sortedForDisplay(QStringList names);

} // namespace Tools::RenameUnicode
