/*
 * Holds the terminal font family, size and line spacing read from user defaults. Each setter
 * writes its value back and posts a font-changed notification so that listeners re-read it. font()
 * builds the QFont to draw with.
 */
#include "terminal/terminal_font.h"

#include "app/app_settings.h"
#include "core/monospaced_font.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "terminal_settings.h"

#include <QFontDatabase>

namespace Terminal {
namespace {

constexpr double defaultSize = 13.0;
constexpr double defaultLineSpacing = 1.0;

double positiveOr(double value, double fallback)
{
    return value > 0 ? value : fallback;
}

} // namespace

TerminalFont::TerminalFont(Core::UserDefaults &defaults, Core::NotificationCenter &center,
                           QObject *parent)
    : QObject(parent), m_defaults(defaults), m_center(center)
{
    reload();
}

void TerminalFont::reload()
{
    m_family = m_defaults.text(Settings::fontFamily.name(), Settings::systemFontFamily);
    // A missing or non-positive stored size or spacing falls back to 13 points and 1.0.
    m_size = positiveOr(m_defaults.real(Settings::fontSize.name()), defaultSize);
    m_lineSpacing = positiveOr(m_defaults.real(Settings::lineSpacing.name()), defaultLineSpacing);
}

void TerminalFont::setFamily(const QString &family)
{
    m_family = family;
    Settings::fontFamily.write(m_defaults, family);
    announce();
}

void TerminalFont::setSize(double size)
{
    m_size = size;
    Settings::fontSize.write(m_defaults, size);
    announce();
}

void TerminalFont::setLineSpacing(double lineSpacing)
{
    m_lineSpacing = lineSpacing;
    Settings::lineSpacing.write(m_defaults, lineSpacing);
    announce();
}

QFont TerminalFont::font() const
{
    QFont font = Core::monospacedFont();
    // The system-family marker, or a family that is not installed, keeps the monospaced default
    // font.
    if (m_family != Settings::systemFontFamily && QFontDatabase::hasFamily(m_family))
        font = QFont(m_family);
    // Setters store sizes unchecked, so a zero or negative size is replaced here as well.
    font.setPointSizeF(positiveOr(m_size, defaultSize));
    return font;
}

void TerminalFont::announce()
{
    m_center.post(Core::Names::tessalineTerminalFontChanged);
}

bool terminalCursorBlinks(const Core::UserDefaults &defaults)
{
    // Off when the setting was never written.
    return defaults.boolValue(Settings::cursorBlink.name(), false);
}

bool terminalUseMetalSetting(const Core::UserDefaults &defaults)
{
    return App::Settings::terminalUseMetal.read(defaults);
}

} // namespace Terminal
