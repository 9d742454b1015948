#include "palette/palette_usage_store.h"

#include "core/user_defaults.h"

#include <QVariantMap>

#include <cmath>
#include <optional>
#include <utility>

namespace Palette {
namespace {

// A dictionary comes back from the settings file with its numbers as JSON numbers, so a
// count written as an integer may read as a real; one with a fraction, or a text or a
// Boolean, is no count.
std::optional<qint64> storedCount(const QVariant &value)
{
    const auto kind = Core::UserDefaults::kindOf(value);
    if (kind == Core::UserDefaults::Kind::Integer)
        return value.toLongLong();
    if (kind != Core::UserDefaults::Kind::Real)
        return std::nullopt;
    const double real = value.toDouble();
    constexpr double limit = 9007199254740992.0; // 2^53: beyond it a double skips integers
    if (!std::isfinite(real) || std::trunc(real) != real || std::abs(real) > limit)
        return std::nullopt;
    return qint64(real);
}

// Entries that earlier versions kept under another id, with the id they have now.
constexpr std::pair<const char *, const char *> renamedIds[] = {
    {"act.reveal", "act.revealFinder"},
};

} // namespace

PaletteUsageStore::PaletteUsageStore(Core::UserDefaults &defaults) : m_defaults(defaults)
{
    const QVariantMap stored = m_defaults.dictionary(QString::fromLatin1(settingsKey));
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (const auto count = storedCount(it.value()))
            m_counts.insert(it.key(), *count);
    }
    // The uses counted under an entry's old id count for it still; the next record
    // writes them under the new id only.
    for (const auto &[old, current] : renamedIds) {
        if (const auto count = m_counts.take(QString::fromLatin1(old)))
            m_counts[QString::fromLatin1(current)] += count;
    }
}

void PaletteUsageStore::record(const QString &id)
{
    ++m_counts[id];
    QVariantMap stored;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        stored.insert(it.key(), it.value());
    m_defaults.setValue(QString::fromLatin1(settingsKey), stored);
}

} // namespace Palette
