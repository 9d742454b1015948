#pragma once

#include "core/app_language.h"
#include "core/locale_settings.h"
#include "testsupport/temp_settings.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace TestSupport {

// Changes the interface language as the application does when the user picks another
// one: the lookup first, then a LanguageChange event for every window. English again
// when it goes.
class InterfaceLanguage
{
public:
    explicit InterfaceLanguage(Core::AppLanguage language = Core::AppLanguage::En)
    {
        apply(language);
    }
    ~InterfaceLanguage() { apply(Core::AppLanguage::En); }
    InterfaceLanguage(const InterfaceLanguage &) = delete;
    InterfaceLanguage &operator=(const InterfaceLanguage &) = delete;

    void apply(Core::AppLanguage language)
    {
        m_locale.apply(language);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(window, &change);
        }
    }

private:
    TempSettings m_settings;
    Core::LocaleSettings m_locale{m_settings.defaults, [] { return QStringList{}; }};
};

} // namespace TestSupport
