#include "core/localized_text.h"

#include "core/interface_locale.h"
#include "localization_state.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <optional>

namespace Core {
namespace {

struct LookupState
{
    // Keys are in Unicode normalisation form C, so canonically equivalent texts meet.
    QHash<QString, QString> table;
    bool japanese = false;
};

// Read by workers that isolate the sizes they format.
std::atomic<bool> s_rightToLeft = false;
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
    state() = LookupState{std::move(table), japanese};
    s_rightToLeft = rightToLeft;
    LocaleHolder &holder = localeHolder();
    const QMutexLocker lock(&holder.mutex);
    holder.locale = locale;
    ++s_localeGeneration;
}

} // namespace Detail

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
    return en;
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
