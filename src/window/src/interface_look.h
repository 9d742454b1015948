#pragma once

#include <QObject>

#include <memory>

namespace Core {
class AppTheme;
class LocaleSettings;
class QtTranslations;
} // namespace Core

namespace Platform {
class Appearance;
} // namespace Platform

namespace Window {

// How the whole interface looks and reads: Qt's own texts, the layout direction and every
// widget's texts follow the language applied, and the palette follows the theme and the
// desktop's light or dark preference. The windows and their models stay as they are.
// Made by the application as soon as the language is known, owned by it.
class InterfaceLook : public QObject
{
    Q_OBJECT
public:
    // Qt's texts speak the applied language from now on, before the widgets re-translate.
    InterfaceLook(Core::LocaleSettings &locale, Platform::Appearance &appearance,
                  QObject *parent = nullptr);
    ~InterfaceLook() override;

    // Once the stores are made: the widgets follow the language, and the palette the
    // theme, which is applied now.
    void follow(Core::AppTheme &theme);

private:
    void applyLanguageToWidgets();
    void applyTheme();

    Core::LocaleSettings &m_locale;
    Platform::Appearance &m_appearance;
    Core::AppTheme *m_theme = nullptr;
    std::unique_ptr<Core::QtTranslations> m_qtTexts;
};

} // namespace Window
