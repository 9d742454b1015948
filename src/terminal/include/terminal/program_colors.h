#pragma once

#include "terminal/terminal_colors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>

#include <map>
#include <optional>

namespace Terminal {

// The colours a program set for itself with OSC 4 (palette entries), 10 (text) and 11
// (background), which stand over the theme's until it resets them with OSC 104, 110 or
// 111; and the answers to its queries of them ("?" in place of a colour), in the form
// xterm answers with. Editors ask for the background to choose light or dark colours.
// The emulator keeps one for its session.
class ProgramColors
{
public:
    // Whether the OSC number is one of those above.
    static bool handles(int command);

    struct Outcome
    {
        // The answers to the queries, each ended as the request was.
        QByteArray answer;
        bool changed = false;
    };
    // Applies one OSC string: its number and what follows the ";". Queries are answered
    // with the colours in effect: the program's, else those of `theme`.
    Outcome apply(int command, QByteArrayView payload, const TerminalColors &theme,
                  QByteArrayView terminator);

    // The theme's colours with the program's over them.
    TerminalColors over(const TerminalColors &theme) const;
    void clear();

private:
    std::optional<QColor> m_foreground;
    std::optional<QColor> m_background;
    std::map<int, QColor> m_palette;
};

// A colour as X reads one a terminal is given: rgb:r/g/b with one to four hexadecimal
// digits a part, #rgb to #rrrrggggbbbb (the digits being the high bits of each part), or
// a colour name.
std::optional<QColor> parseXColor(QByteArrayView text);
// The form xterm answers with: rgb:rrrr/gggg/bbbb.
QByteArray xColorText(const QColor &color);

} // namespace Terminal
