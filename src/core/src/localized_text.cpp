/*
 * Holds the process-wide text lookup state and answers localized, counted and placeholder-filled
 * texts from it. setLookupState and setPluralLanguage replace the table, Japanese flag, plural
 * rules, direction and locale. Each lookup then picks the Japanese text, a table entry keyed by
 * the normalised English text, or the English text with its context prefix removed. Only the
 * locale is behind a mutex; the direction and a generation counter are atomics.
 */
#include "core/localized_text.h"

#include "core/interface_locale.h"
#include "localization_state.h"

#include "core/plural_rules.h"
#include "core/translation_tables.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cmath>
#include <optional>

namespace Core {
namespace {

struct LookupState
{
    // Keys are in Unicode normalisation form C, so canonically equivalent texts meet.
    QHash<QString, QString> table;
    bool japanese = false;
    PluralRules plural{QStringLiteral("en")};
};

// Read by workers that isolate the sizes they format.
std::atomic<bool> s_rightToLeft = false;
// Rises by one each time setLookupState installs a locale, so a generation read earlier differs
// once the locale has been replaced.
std::atomic<int> s_localeGeneration = 0;

LookupState &state()
{
    static LookupState s;
    return s;
}

// Workers format sizes and dimensions too, so the locale is guarded, unlike the texts.
struct LocaleHolder
{
    QMutex mutex;
    std::optional<QLocale> locale;
};

LocaleHolder &localeHolder()
{
    static LocaleHolder holder;
    return holder;
}

} // namespace

namespace Detail {

void setLookupState(QHash<QString, QString> table, bool japanese, bool rightToLeft,
                    const QLocale &locale)
{
    // The plural rules outlive the replacement: apply() sets them afterwards through
    // setPluralLanguage.
    PluralRules plural = std::move(state().plural);
    state() = LookupState{std::move(table), japanese, std::move(plural)};
    s_rightToLeft = rightToLeft;
    LocaleHolder &holder = localeHolder();
    const QMutexLocker lock(&holder.mutex);
    holder.locale = locale;
    ++s_localeGeneration;
}

void setPluralLanguage(const QString &code)
{
    state().plural = PluralRules(code);
}

QString countedPattern(const QString &ja, const QString &enOne, const QString &enOther,
                       double count)
{
    const LookupState &s = state();
    if (s.japanese)
        return ja;
    if (!s.table.isEmpty()) {
        // The key joins the normalised English plural text with the category the language's rules
        // give for count, so each plural form has its own entry.
        const QString key = pluralFormKey(enOther.normalized(QString::NormalizationForm_C),
                                          s.plural.category(count));
        const auto it = s.table.constFind(key);
        if (it != s.table.constEnd())
            return *it;
    }
    // English, or a table that lacks the form: the English text by its own rule.
    if (count == 1)
        return enOne;
    return textWithoutContext(enOther).toString();
}

QString writtenCount(qint64 count)
{
    return interfaceLocale().toString(count);
}

QString writtenCount(double count)
{
    // Whole values below 1e15 are exact in a qint64 and print as integers (3.0 as "3"). Others,
    // like 2.5, print in the shortest form that reads back exactly.
    if (std::abs(count) < 1e15 && std::trunc(count) == count)
        return writtenCount(qint64(count));
    return interfaceLocale().toString(count, 'g', QLocale::FloatingPointShortest);
}

} // namespace Detail

QStringView textWithoutContext(const QString &en)
{
    // A context prefix is lowercase ASCII letters and hyphens before the first bar: "menu|Open"
    // shows "Open", while "A|B", "|x" and text with no bar show whole.
    const qsizetype bar = en.indexOf(QLatin1Char('|'));
    if (bar <= 0)
        return en;
    for (qsizetype i = 0; i < bar; ++i) {
        const char16_t c = en.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || c == u'-'))
            return en;
    }
    return QStringView(en).sliced(bar + 1);
}

QString localizedText(const QString &ja, const QString &en)
{
    const LookupState &s = state();
    if (s.japanese)
        return ja;
    if (!s.table.isEmpty()) {
        // Normalising text that is already in form C shares its data: no allocation.
        const auto it = s.table.constFind(en.normalized(QString::NormalizationForm_C));
        if (it != s.table.constEnd())
            return *it;
    }
    const QStringView shown = textWithoutContext(en);
    // Returns the given string itself when nothing was stripped, avoiding a copy.
    return shown.size() == en.size() ? en : shown.toString();
}

QString fillPlaceholders(const QString &pattern, const QStringList &arguments)
{
    QString result;
    result.reserve(pattern.size());
    const qsizetype length = pattern.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('{')) {
            qsizetype j = i + 1;
            // Only ASCII digits count as an index. "{12}" takes argument 12 when it exists, while
            // "{}", "{x}", an unclosed brace, or an index past the arguments or too large for int
            // is copied as written.
            while (j < length && pattern.at(j).isDigit() && pattern.at(j).unicode() < 128)
                ++j;
            if (j > i + 1 && j < length && pattern.at(j) == QLatin1Char('}')) {
                bool ok = false;
                const int index = pattern.mid(i + 1, j - i - 1).toInt(&ok);
                if (ok && index < arguments.size()) {
                    result += arguments.at(index);
                    i = j + 1;
                    continue;
                }
            }
        }
        result += c;
        ++i;
    }
    return result;
}

QString TextPair::text() const
{
    // The pair points at string literals, so the texts can be used without a copy.
    const auto view = [](const char16_t *literal) {
        return QString::fromRawData(reinterpret_cast<const QChar *>(literal),
                                    qsizetype(std::char_traits<char16_t>::length(literal)));
    };
    return localizedText(view(ja), view(en));
}

int interfaceLocaleGeneration()
{
    return s_localeGeneration;
}

bool isJapaneseApplied()
{
    return state().japanese;
}

bool isRightToLeftApplied()
{
    return s_rightToLeft;
}

QLocale interfaceLocale()
{
    LocaleHolder &holder = localeHolder();
    const QMutexLocker lock(&holder.mutex);
    return holder.locale.value_or(QLocale());
}

} // namespace Core
