#pragma once

#include "core/app_language.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace Core {

class UserDefaults;

// The user's choice of interface language and the one place that applies a language
// to the lookup of localizedText(). The process has one instance, made at start-up
// before anything else, which reads the stored "appLanguage" and applies it.
//
// Setting `language` stores and applies the choice. apply() alone changes the lookup
// for this run only (the "--lang" argument). Every apply emits applied(), on which
// widgets re-translate and windows turn their layout direction; models are kept.
class LocaleSettings : public QObject
{
    Q_OBJECT
public:
    using PreferredLanguages = std::function<QStringList()>;

    static constexpr const char *storageKey = "appLanguage";

    explicit LocaleSettings(UserDefaults &defaults,
                            PreferredLanguages preferredLanguages = systemPreferredLanguages,
                            QObject *parent = nullptr);

    AppLanguage language() const { return m_language; }
    void setLanguage(AppLanguage language);

    // The language the lookup shows now (after resolving System or an override).
    AppLanguage appliedLanguage() const { return m_applied; }

    void apply(AppLanguage choice);

    // The desktop's preferred languages, most preferred first ("ja-JP", "en").
    static QStringList systemPreferredLanguages();

Q_SIGNALS:
    void languageChanged(Core::AppLanguage language);
    void applied();

private:
    UserDefaults &m_defaults;
    PreferredLanguages m_preferredLanguages;
    AppLanguage m_language = AppLanguage::System;
    AppLanguage m_applied = AppLanguage::En;
};

} // namespace Core
