#pragma once

#include "core/app_language.h"

#include <QString>
#include <QTranslator>

#include <memory>

namespace Core {

// Qt's own texts (a text field's context menu, the standard buttons of dialogs, key
// names in menus) in the interface language, from the translations Qt carries
// ("qtbase_de.qm" and the like). The application owns one and applies every language
// that LocaleSettings applies; installing or removing the translator makes every
// widget re-translate. A language Qt has no translation for keeps Qt's English texts.
class QtTranslations
{
public:
    // `folder` holds the translation files; by default Qt's own translations folder.
    explicit QtTranslations(QString folder = defaultFolder());
    ~QtTranslations();
    QtTranslations(const QtTranslations &) = delete;
    QtTranslations &operator=(const QtTranslations &) = delete;

    // Replaces the installed translation with the language's, or removes it.
    void apply(AppLanguage language);

    // The file in use, empty when Qt's texts are English.
    QString filePath() const;

    static QString defaultFolder();

private:
    QString m_folder;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace Core
