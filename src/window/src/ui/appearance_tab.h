#pragma once

#include "window/app_services.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Terminal {
class TerminalFont;
class TerminalThemeStore;
} // namespace Terminal

namespace Window::Ui {

class SettingsForm;
class TerminalPreview;

// The fixed-pitch font families of this system, sorted as file names are (case
// ignored, digits by value).
QStringList fixedPitchFamilies();
// The text of a line-spacing choice: "Standard (tight)" for 1.0, else the factor with
// two significant digits and "×" (1.8× for 1.75, 2× for 2.0).
QString lineSpacingLabel(double factor);

// The Appearance tab of the settings window: the application's colour preset and how
// the terminal looks (font, size, line spacing, colour scheme, drawing, cursor) with a
// live preview, and whether focus follows the pointer between the panes. The terminal
// settings are written through a font and a theme store of its own, which announce
// each change so that open terminals take it at once.
class AppearanceTab : public QWidget
{
    Q_OBJECT
public:
    explicit AppearanceTab(const AppServices &services, QWidget *parent = nullptr);
    ~AppearanceTab() override;

    SettingsForm *terminalForm() const { return m_terminalForm; }
    SettingsForm *optionsForm() const { return m_optionsForm; }
    TerminalPreview *preview() const { return m_preview; }

private:
    std::unique_ptr<Terminal::TerminalFont> m_font;
    std::unique_ptr<Terminal::TerminalThemeStore> m_themes;
    SettingsForm *m_terminalForm = nullptr;
    TerminalPreview *m_preview = nullptr;
    SettingsForm *m_optionsForm = nullptr;
};

// Three sample terminal lines in the chosen font, spacing and colours.
class TerminalPreview : public QWidget
{
    Q_OBJECT
public:
    TerminalPreview(const Terminal::TerminalFont &font, const Terminal::TerminalThemeStore &themes,
                    QWidget *parent = nullptr);

    // The height of one line: size × spacing × 1.35, in points.
    double lineHeight() const;
    QColor background() const;
    QColor promptColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Terminal::TerminalFont &m_font;
    const Terminal::TerminalThemeStore &m_themes;
};

} // namespace Window::Ui
