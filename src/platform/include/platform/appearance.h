#pragma once

#include <QObject>
#include <QPalette>

namespace Platform {

// The desktop's light or dark preference, as the settings portal reports it.
enum class ColorScheme
{
    NoPreference,
    Dark,
    Light
};

// Whether a palette is a dark one: its window colour is darker than middle grey. The one
// light-or-dark test for palettes, wherever the application has to tell.
bool isDark(const QPalette &palette);

// Where the "system" theme learns whether the desktop is dark. The Linux
// implementation asks the settings portal and follows its changes; tests use a fake.
class Appearance : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ColorScheme colorScheme() const = 0;

    // Dark when the desktop says so; without a preference, when the given palette
    // (the style's own, not one we forced) has a dark window colour.
    bool prefersDark(const QPalette &fallback) const;

Q_SIGNALS:
    void colorSchemeChanged();
};

} // namespace Platform
