#include "core/app_theme.h"

#include "core/tab_chrome.h"
#include "core/user_defaults.h"

namespace Core {
namespace {

// A theme stored by an earlier sibling of this program under its own name.
const QString legacyAlias = QStringLiteral("ormistal");
const QString legacyAliasTarget = QStringLiteral("tokyonight");

// How far the raised fills move toward white from the preset's colours.
constexpr double raisedSurfaceBlend = 0.06;
constexpr double raisedBorderBlend = 0.1;

} // namespace

AppTheme::AppTheme(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    // The stored value is left as it is until the user picks a theme.
    const QString stored = m_defaults.text(QString::fromLatin1(storageKey), systemID);
    m_presetID = stored == legacyAlias ? legacyAliasTarget : stored;
}

void AppTheme::setPresetID(const QString &id)
{
    const bool changed = id != m_presetID;
    m_presetID = id;
    if (changed)
        Q_EMIT presetIDChanged(id);
    m_defaults.setValue(QString::fromLatin1(storageKey), id);
    applyAppearance();
}

std::optional<ThemePreset> AppTheme::preset() const
{
    for (const ThemePreset &candidate : ThemePreset::all()) {
        if (candidate.id == m_presetID)
            return candidate;
    }
    return std::nullopt;
}

QColor AppTheme::raisedSurface(bool dark) const
{
    const auto chosen = preset();
    return chosen ? blendedTowardWhite(chosen->surface, raisedSurfaceBlend)
                  : TabChrome::hoverBackground(dark);
}

QColor AppTheme::raisedBorder(bool dark) const
{
    const auto chosen = preset();
    return chosen ? blendedTowardWhite(chosen->border, raisedBorderBlend)
                  : TabChrome::activeBackground(dark);
}

AppTheme::Appearance AppTheme::appearance() const
{
    const auto chosen = preset();
    if (!chosen)
        return Appearance::System;
    return chosen->isDark ? Appearance::Dark : Appearance::Light;
}

void AppTheme::applyAppearance()
{
    if (m_handler)
        m_handler(appearance(), preset());
}

} // namespace Core
