/*
 * Keeps the user's language choice in the user defaults and turns it into the process-wide lookup
 * state. A choice such as System is resolved against the preferred languages, the matching
 * translation table is loaded, the result goes to the localization state, and applied() is
 * emitted.
 */
#include "core/locale_settings.h"

#include "core/translation_tables.h"
#include "core/user_defaults.h"
#include "localization_state.h"

#include <QLocale>

namespace Core {

LocaleSettings::LocaleSettings(UserDefaults &defaults, PreferredLanguages preferredLanguages,
                               QObject *parent)
    : QObject(parent), m_defaults(defaults), m_preferredLanguages(std::move(preferredLanguages))
{
    const QString stored = m_defaults.text(QString::fromLatin1(storageKey));
    // An empty or unknown stored value falls back to System.
    m_language = appLanguage(stored).value_or(AppLanguage::System);
    apply(m_language);
}

void LocaleSettings::setLanguage(AppLanguage language)
{
    m_language = language;
    Q_EMIT languageChanged(language);
    m_defaults.setValue(QString::fromLatin1(storageKey), rawValue(language));
    apply(language);
}

void LocaleSettings::apply(AppLanguage choice)
{
    const QStringList preferred = m_preferredLanguages ? m_preferredLanguages() : QStringList{};
    const AppLanguage resolved = resolvedLanguage(choice, preferred);
    TranslationTable table;
    // Japanese and English texts sit in the code itself. A language whose table fails to load gets
    // an empty one, so its lookups show English.
    if (resolved != AppLanguage::Ja && resolved != AppLanguage::En)
        table = loadTranslations(rawValue(resolved)).value_or(TranslationTable{});
    Detail::setLookupState(std::move(table), resolved == AppLanguage::Ja,
                           isRightToLeftLanguage(resolved), QLocale(rawValue(resolved)));
    Detail::setPluralLanguage(rawValue(resolved));
    m_applied = resolved;
    Q_EMIT applied();
}

QStringList LocaleSettings::systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

} // namespace Core
