#pragma once

#include "terminal/terminal_colors.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

namespace Core {
class NotificationCenter;
class UserDefaults;
} // namespace Core

namespace Terminal {

// A colour theme of the terminal views: default text and background, cursor,
// selection and the 16 named colours, as "#rrggbb" texts. The system theme has empty
// texts and means the desktop's text colours with the built-in palette.
struct TerminalTheme
{
    QString id;
    QString displayName;
    QString background;
    QString foreground;
    QString cursor;
    QString selection;
    QStringList ansi;

    friend bool operator==(const TerminalTheme &, const TerminalTheme &) = default;

    static TerminalTheme system();
    static const QList<TerminalTheme> &builtins();
    // The built-in theme with the id, else the system theme.
    static TerminalTheme theme(const QString &id);

    // The 16 palette colours, when all 16 texts parse.
    std::optional<std::array<QColor, 16>> ansiColors() const;

    // The colours of a view after this theme is put onto `current`: colours that do not
    // parse, and a palette that is not whole, stay as they were. The system theme
    // takes the text colours of `systemPalette` and the built-in named colours.
    TerminalColors appliedTo(const TerminalColors &current, const QPalette &systemPalette) const;
};

class Emulator;

// Colours an emulator's views with the theme.
void applyTheme(const TerminalTheme &theme, Emulator &emulator, const QPalette &systemPalette);

// "#rrggbb" or "rrggbb", either case, spaces and tabs around allowed.
std::optional<QColor> colorFromHex(const QString &text);

// The chosen theme's id, stored under "terminalThemeID" and announced with
// tessalineTerminalThemeChanged on every set. Made once by the application.
class TerminalThemeStore : public QObject
{
    Q_OBJECT
public:
    TerminalThemeStore(Core::UserDefaults &defaults, Core::NotificationCenter &center,
                       QObject *parent = nullptr);

    QString id() const { return m_id; }
    void setId(const QString &id);
    // Reads the stored choice again, after another editor announced a change.
    void reload();
    TerminalTheme theme() const { return TerminalTheme::theme(m_id); }

private:
    Core::UserDefaults &m_defaults;
    Core::NotificationCenter &m_center;
    QString m_id;
};

} // namespace Terminal
