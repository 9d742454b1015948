#pragma once

#include <QString>
#include <QtGlobal>

namespace Terminal {

class Screen;

// A cell by line number (see Screen) and column.
struct LinePosition
{
    qint64 line = 0;
    int column = 0;

    friend auto operator<=>(const LinePosition &, const LinePosition &) = default;
};

enum class SelectionUnit
{
    Character,
    Word,
    Line,
};

// The text the user marks with the mouse, from where the press was (the anchor) to
// where the pointer is now (the extent), both included. A double click selects whole
// words, a triple click whole lines; dragging then grows the selection by that unit.
// Held by the emulator, which clears it when the text under it changes.
class Selection
{
public:
    bool isActive() const { return m_active; }
    SelectionUnit unit() const { return m_unit; }

    void start(LinePosition anchor, SelectionUnit unit);
    void extend(LinePosition extent);
    void clear() { m_active = false; }

    // The first and last selected cells, grown to whole words or lines.
    LinePosition first(const Screen &screen) const;
    LinePosition last(const Screen &screen) const;
    bool contains(const Screen &screen, qint64 line, int column) const;
    // The selected text: a two-cell character once, the blanks at each line's end
    // removed, lines joined by line feeds.
    QString text(const Screen &screen) const;

private:
    LinePosition m_anchor;
    LinePosition m_extent;
    SelectionUnit m_unit = SelectionUnit::Character;
    bool m_active = false;
};

} // namespace Terminal
