/*
 * Keeps the interface in step with the applied language and theme. The constructor loads Qt's own
 * translations now and reloads them on every LocaleSettings::applied. follow, given the theme,
 * connects a second slot to the same signal that resets layout direction and sends LanguageChange
 * to top-level widgets. Qt calls slots in connection order, so Qt's texts are reloaded before
 * widgets retranslate. The palette is rebuilt whenever the theme's appearance handler fires or the
 * desktop colour scheme changes.
 */
#include "interface_look.h"

#include "core/app_theme.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/qt_translations.h"
#include "platform/appearance.h"
#include "ui/theme_palette.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>

namespace Window {

namespace {

void applyLayoutDirection()
{
    QGuiApplication::setLayoutDirection(Core::isRightToLeftApplied() ? Qt::RightToLeft
                                                                     : Qt::LeftToRight);
}

} // namespace

InterfaceLook::InterfaceLook(Core::LocaleSettings &locale, Platform::Appearance &appearance,
                             QObject *parent)
    : QObject(parent), m_locale(locale), m_appearance(appearance),
      m_qtTexts(std::make_unique<Core::QtTranslations>())
{
    // The signal only covers later changes, so the current language is applied here once.
    m_qtTexts->apply(m_locale.appliedLanguage());
    connect(&m_locale, &Core::LocaleSettings::applied, this,
            [this] { m_qtTexts->apply(m_locale.appliedLanguage()); });
}

InterfaceLook::~InterfaceLook() = default;

void InterfaceLook::follow(Core::AppTheme &theme)
{
    m_theme = &theme;
    connect(&m_locale, &Core::LocaleSettings::applied, this,
            &InterfaceLook::applyLanguageToWidgets);
    applyLayoutDirection();
    // The handler ignores its arguments; applyTheme reads appearance and preset back from m_theme.
    theme.setAppearanceHandler([this](Core::AppTheme::Appearance, const auto &) { applyTheme(); });
    connect(&m_appearance, &Platform::Appearance::colorSchemeChanged, this,
            &InterfaceLook::applyTheme);
    theme.applyAppearance();
}

void InterfaceLook::applyLanguageToWidgets()
{
    applyLayoutDirection();
    // Every widget re-translates itself on this event; no window or model is rebuilt.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &change);
    }
}

void InterfaceLook::applyTheme()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Nothing is done before follow has set m_theme, or when the application is not a widget
    // QApplication.
    if (!app || !m_theme)
        return;
    const QPalette standard = QApplication::style()->standardPalette();
    // The style's standard palette serves both to judge whether the desktop prefers dark and as
    // the base for the theme palette.
    const bool desktopDark = m_appearance.prefersDark(standard);
    QApplication::setPalette(
        Ui::themePalette(m_theme->appearance(), m_theme->preset(), desktopDark, standard));
}

} // namespace Window
