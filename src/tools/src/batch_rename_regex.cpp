#include "tools/batch_rename_rules.h"

#include "icu_text.h"

#include <unicode/regex.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace Tools::BatchRename {

namespace {

// A pattern that backtracks without end would freeze the sheet while the user types;
// past this many steps of the match engine (roughly milliseconds) for one name, the
// rule counts as unusable.
constexpr int32_t matchTimeLimit = 200;
// The steps all the names of one list may take together: a few names' worth. The limit
// above alone let a pattern that backtracks on every name of a folder of thousands
// freeze the sheet for minutes at each keystroke.
constexpr int32_t listTimeLimit = 5 * matchTimeLimit;

// The steps left to one list's names, which the engine spends as it works.
struct StepBudget
{
    int32_t left = listTimeLimit;

    bool isSpent() const { return left <= 0; }
};

UBool U_CALLCONV spendStep(const void *context, int32_t)
{
    auto *budget = static_cast<StepBudget *>(const_cast<void *>(context));
    return --budget->left > 0;
}

// One piece of a replacement template: literal text, or the text of a group.
struct Piece
{
    QString literal;
    int group = -1;
};

using Template = std::vector<Piece>;

// The group number of the digits at `i`, read as the regular-expression engine reads a
// template: the first digit always, each further one while the number it makes is a
// group of the pattern ("$10" with one group is group 1 and a "0"); none when no digit
// is there.
std::optional<int> groupNumber(const QString &text, qsizetype &i, int groupCount)
{
    const auto digitAt = [&](qsizetype at) {
        return at < text.size() && text[at] >= u'0' && text[at] <= u'9'
                   ? std::optional<int>(text[at].unicode() - u'0')
                   : std::nullopt;
    };
    const std::optional<int> first = digitAt(i);
    if (!first)
        return std::nullopt;
    int number = *first;
    for (++i; const std::optional<int> digit = digitAt(i); ++i) {
        if (number * 10 + *digit > groupCount)
            break;
        number = number * 10 + *digit;
    }
    return number;
}

// Every template can be read: "$" before anything but a digit, and a "\" at the very
// end, stand for themselves; a group the pattern lacks, like one that took no part in
// the match, gives no text.
Template parseTemplate(const QString &text, int groupCount)
{
    Template pieces{{}};
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i++];
        if (c == u'\\' && i < text.size()) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            pieces.back().literal += QStringView(text).mid(i, pair ? 2 : 1);
            i += pair ? 2 : 1;
        } else if (const auto group = c == u'$' ? groupNumber(text, i, groupCount) : std::nullopt) {
            pieces.push_back({{}, *group});
            pieces.push_back({});
        } else {
            pieces.back().literal += c;
        }
    }
    return pieces;
}

// A compiled rule, ready for many names.
struct Rule
{
    std::unique_ptr<icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> matcher;
    Template pieces;
};

Rule compile(const QString &pattern, const QString &replacementTemplate)
{
    Rule rule;
    if (pattern.isEmpty())
        return rule;
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    rule.pattern.reset(icu::RegexPattern::compile(icuView(pattern), 0, where, status));
    if (U_FAILURE(status) || !rule.pattern) {
        rule.pattern.reset();
        return rule;
    }
    rule.matcher.reset(rule.pattern->matcher(status));
    if (U_FAILURE(status) || !rule.matcher) {
        rule.pattern.reset();
        rule.matcher.reset();
        return rule;
    }
    rule.matcher->setTimeLimit(matchTimeLimit, status);
    rule.pieces = parseTemplate(replacementTemplate, rule.matcher->groupCount());
    return rule;
}

// The stem with every match replaced; none when the engine gave up.
std::optional<QString> replaced(Rule &rule, const QString &stem)
{
    icu::RegexMatcher &m = *rule.matcher;
    const icu::UnicodeString input = icuView(stem);
    m.reset(input);
    UErrorCode status = U_ZERO_ERROR;
    QString result;
    int32_t copied = 0;
    while (m.find(status) && U_SUCCESS(status)) {
        const int32_t begin = m.start(status);
        result += QStringView(stem).mid(copied, begin - copied);
        for (const Piece &piece : rule.pieces) {
            result += piece.literal;
            if (piece.group < 0 || piece.group > m.groupCount())
                continue;
            const int32_t from = m.start(piece.group, status);
            if (from >= 0)
                result += QStringView(stem).mid(from, m.end(piece.group, status) - from);
        }
        copied = m.end(status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    result += QStringView(stem).mid(copied);
    return result;
}

} // namespace

std::optional<QStringList> regexNames(const QStringList &names, const QString &pattern,
                                      const QString &replacementTemplate)
{
    Rule rule = compile(pattern, replacementTemplate);
    if (!rule.matcher)
        return std::nullopt;
    StepBudget budget;
    UErrorCode status = U_ZERO_ERROR;
    rule.matcher->setMatchCallback(&spendStep, &budget, status);
    if (U_FAILURE(status))
        return std::nullopt;
    QStringList renamed;
    renamed.reserve(names.size());
    for (const QString &name : names) {
        const NameParts parts = split(name);
        // A name on which the engine gives up keeps its name; the pattern itself is fine,
        // so the other names are still renamed.
        const std::optional<QString> stem = replaced(rule, parts.stem);
        // Once the whole list's steps are spent, the pattern counts as unusable.
        if (budget.isSpent())
            return std::nullopt;
        if (!stem) {
            renamed.append(name);
            continue;
        }
        renamed.append(join(stem->isEmpty() ? parts.stem : *stem, parts.extension));
    }
    return renamed;
}

} // namespace Tools::BatchRename
