/*
 * Copies settings from older preference domains into UserDefaults once and records the outcome
 * under recordKey. migrate() returns early when that record already holds text. Otherwise it tries
 * the domains in the order given, and the first one with at least one key that passes
 * isMigratableKey is the one taken. Only keys that have no value yet are written, and the domain
 * name is recorded; an empty text is recorded when no domain had anything to give.
 */
#include "core/preferences_migration.h"

#include "core/user_defaults.h"
#include "platform/older_preferences.h"

namespace Core::PreferencesMigration {

bool isMigratableKey(const QString &key)
{
    static const QStringList excludedPrefixes{
        QStringLiteral("NSWindow"),     QStringLiteral("NSSplitView"),
        QStringLiteral("NSToolbar"),    QStringLiteral("NSNav"),
        QStringLiteral("NSOSP"),        QStringLiteral("ApplePersistence"),
        QStringLiteral("NSStatusItem"), QStringLiteral("com.apple."),
    };
    // A case-sensitive prefix test: "NSWindow Frame Main" is dropped, while a key like "ShowTags"
    // is kept.
    return std::none_of(excludedPrefixes.begin(), excludedPrefixes.end(),
                        [&](const QString &prefix) { return key.startsWith(prefix); });
}

std::optional<QString> migrate(UserDefaults &defaults, const QStringList &domains,
                               const Platform::OlderPreferences &older)
{
    // Text in the record means an earlier run finished, whether or not it found a domain.
    if (UserDefaults::kindOf(defaults.value(recordKey)) == UserDefaults::Kind::Text)
        return std::nullopt;
    for (const QString &domain : domains) {
        const auto values = older.persistentDomain(domain);
        if (!values)
            continue;
        QVariantMap kept;
        for (auto it = values->begin(); it != values->end(); ++it) {
            if (isMigratableKey(it.key()))
                kept.insert(it.key(), it.value());
        }
        // A domain whose keys are all excluded is passed over, just like a missing one.
        if (kept.isEmpty())
            continue;
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            // A value we already answer for (stored or registered) wins.
            if (!defaults.value(it.key()).isValid())
                defaults.setValue(it.key(), it.value());
        }
        // Only the first domain that contributes is used; later domains are not read.
        defaults.setValue(recordKey, domain);
        return domain;
    }
    // An empty text marks the attempt as made, even though nothing was found.
    defaults.setValue(recordKey, QString(QLatin1String("")));
    return std::nullopt;
}

} // namespace Core::PreferencesMigration
