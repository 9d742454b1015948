#pragma once

#include "core/theme_preset.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace Core {

class UserDefaults;

// The window's colour theme: "system" (the desktop's light or dark appearance and
// colours) or the id of a preset. Stored under "themePreset". The application makes
// one at start-up and hands it to every window.
//
// Applying the appearance is the window layer's job: it installs a handler that
// forces a dark or light palette for a preset and follows the desktop for "system".
class AppTheme : public QObject
{
    Q_OBJECT
public:
    enum class Appearance
    {
        System,
        Light,
        Dark
    };
    using AppearanceHandler = std::function<void(Appearance, const std::optional<ThemePreset> &)>;

    static constexpr const char *storageKey = "themePreset";
    static inline const QString systemID = QStringLiteral("system");

    explicit AppTheme(UserDefaults &defaults, QObject *parent = nullptr);

    QString presetID() const { return m_presetID; }
    // Stores the id and applies its appearance.
    void setPresetID(const QString &id);

    // The preset named by the id; none for "system" and for an unknown id.
    std::optional<ThemePreset> preset() const;

    // Fill of a hovered tab and of the active tab; `dark` is the appearance in use.
    QColor raisedSurface(bool dark) const;
    QColor raisedBorder(bool dark) const;

    // The appearance the current choice asks for.
    Appearance appearance() const;

    void setAppearanceHandler(AppearanceHandler handler) { m_handler = std::move(handler); }
    void applyAppearance();

Q_SIGNALS:
    void presetIDChanged(const QString &id);

private:
    UserDefaults &m_defaults;
    QString m_presetID;
    AppearanceHandler m_handler;
};

} // namespace Core
