/*
 * Wraps ICU to search with regular expressions, split text into grapheme clusters, test Unicode
 * properties and sort names for display. Every search first gets a compiled pattern from one
 * process-wide cache guarded by a mutex, then builds a matcher of its own over the text converted
 * by icuView. Positions stay in UTF-16 units, which ICU strings and QString share. Each ICU
 * failure falls back: a bad pattern matches nothing, a missing break iterator splits per code
 * unit, and a failed collator sorts by code units.
 */
#include "rename_unicode.h"

#include "icu_text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <memory>

namespace Tools::RenameUnicode {
namespace {

// Patterns are compiled once and shared: a compiled ICU pattern is immutable, and each
// search makes a matcher of its own. Every text typed into the pattern field is a
// pattern of its own, so past a limit the cache starts again rather than grow for as
// long as the program runs; a search still using a pattern holds its own share.
struct CompiledPatterns
{
    QMutex mutex;
    // A pattern that fails to compile is stored as a null pointer, so the same text is not
    // compiled again on every keystroke.
    QHash<QString, std::shared_ptr<const icu::RegexPattern>> patterns;
};

CompiledPatterns &compiledPatterns()
{
    static CompiledPatterns cache;
    return cache;
}

std::shared_ptr<const icu::RegexPattern> compiledPattern(const QString &pattern)
{
    CompiledPatterns &cache = compiledPatterns();
    QMutexLocker lock(&cache.mutex);
    if (const auto found = cache.patterns.constFind(pattern); found != cache.patterns.cend())
        return *found;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icuView(pattern), 0, parseError, status));
    if (U_FAILURE(status))
        compiled.reset();
    // With a limit of 64, the 65th distinct pattern empties the table, leaving only itself (size
    // 1).
    if (cache.patterns.size() >= compiledPatternLimit)
        cache.patterns.clear();
    cache.patterns.insert(pattern, compiled);
    return compiled;
}

// Returns 0 for empty input. A high surrogate followed by a low one is combined into one scalar
// above U+FFFF, and a lone surrogate is returned as it stands.
char32_t firstScalar(QStringView character)
{
    if (character.isEmpty())
        return 0;
    if (character.size() > 1 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(character[0], character[1]);
    return character[0].unicode();
}

} // namespace

void forEachMatch(const QString &pattern, const QString &text,
                  const std::function<void(const RegexMatch &)> &found)
{
    const auto compiled = compiledPattern(pattern);
    if (!compiled)
        return;
    const icu::UnicodeString subject = icuView(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
    if (U_FAILURE(status))
        return;
    // Stops at the first failure or when no further match exists; status is checked before any
    // field is read.
    while (matcher->find(status) && U_SUCCESS(status)) {
        RegexMatch match;
        match.position = matcher->start(status);
        for (int32_t group = 1; group <= matcher->groupCount(); ++group) {
            const int32_t start = matcher->start(group, status);
            // A start of -1 marks a group that took no part in this match.
            if (U_FAILURE(status) || start < 0)
                match.groups.append(std::nullopt);
            else
                match.groups.append(fromIcu(matcher->group(group, status)));
        }
        // A failure while reading groups drops this match and all later ones, and found is not
        // called for it.
        if (U_FAILURE(status))
            return;
        found(match);
    }
}

bool containsMatch(const QString &pattern, const QString &text)
{
    bool matched = false;
    const auto compiled = compiledPattern(pattern);
    if (!compiled)
        return false;
    const icu::UnicodeString subject = icuView(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
    // matched stays false when the matcher cannot be made.
    if (U_SUCCESS(status))
        matched = matcher->find(status) && U_SUCCESS(status);
    return matched;
}

QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QList<QStringView> characters(QStringView text)
{
    QList<QStringView> result;
    if (text.isEmpty())
        return result;
    UErrorCode status = U_ZERO_ERROR;
    // One break iterator per thread: making one loads the rules, which is slow.
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator each UTF-16 unit stands alone, so a surrogate pair comes back as two
    // halves.
    if (!iterator) {
        for (qsizetype i = 0; i < text.size(); ++i)
            result.append(text.mid(i, 1));
        return result;
    }
    const icu::UnicodeString subject = icuView(text);
    iterator->setText(subject);
    int32_t start = iterator->first();
    // Boundaries are UTF-16 offsets into subject, which is why they index text directly. For
    // example, "e" + U+0301 + "x" gives 0, 2, 3 and so two characters.
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next())
        result.append(text.mid(start, end - start));
    return result;
}

bool isLetter(QStringView character)
{
    // Empty input gives scalar 0, which is not alphabetic, so the result is false; isNumber relies
    // on the same behaviour.
    return u_hasBinaryProperty(UChar32(firstScalar(character)), UCHAR_ALPHABETIC);
}

bool isWhiteSpace(QStringView character)
{
    if (character.isEmpty())
        return false;
    for (qsizetype i = 0; i < character.size();) {
        UChar32 scalar;
        int32_t at = int32_t(i);
        // U16_NEXT moves at forward by one or two units. A lone surrogate is read as itself, and
        // since it is not white space the result is false.
        U16_NEXT(reinterpret_cast<const UChar *>(character.utf16()), at, int32_t(character.size()),
                 scalar);
        if (!u_isUWhiteSpace(scalar))
            return false;
        i = at;
    }
    return true;
}

bool isBlank(QStringView character)
{
    return !character.isEmpty() && u_isblank(UChar32(firstScalar(character)));
}

bool isAllBlank(QStringView text)
{
    // The loop never runs for empty text, which yields true.
    for (const char32_t scalar : text.toUcs4()) {
        if (!u_isblank(UChar32(scalar)))
            return false;
    }
    return true;
}

bool isNumber(QStringView character)
{
    return u_getIntPropertyValue(UChar32(firstScalar(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

QStringList sortedForDisplay(QStringList names)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) {
        // Secondary strength ignores case but keeps accents: "a" and "A" tie, while "a" and "á"
        // differ. Numeric collation puts "file2" before "file10".
        collator->setStrength(icu::Collator::SECONDARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    if (U_FAILURE(status) || !collator) {
        std::sort(names.begin(), names.end());
        return names;
    }
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        UErrorCode error = U_ZERO_ERROR;
        const UCollationResult order = collator->compare(icuView(a), icuView(b), error);
        if (order != UCOL_EQUAL)
            return order == UCOL_LESS;
        // Ties are broken by UTF-16 order, so "Readme" precedes "readme" and std::sort gets a
        // strict order.
        return a < b;
    });
    return names;
}

int compiledPatternCount()
{
    CompiledPatterns &cache = compiledPatterns();
    // Reads the count under the same mutex that compiledPattern holds.
    QMutexLocker lock(&cache.mutex);
    return int(cache.patterns.size());
}

} // namespace Tools::RenameUnicode
