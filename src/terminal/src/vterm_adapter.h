#pragma once

#include "terminal/cell.h"
#include "terminal/screen.h"
#include "terminal/sequence_scanner.h"

#include <QByteArrayView>
#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Terminal {

// Terminal properties the parser reports.
enum class ParserMode
{
    CursorVisible,
    CursorBlinking,
    CursorShape, // 1 block, 2 underline, 3 bar
    AlternateScreen,
    ReverseVideo,
    MouseTracking, // 0 off, 1 clicks, 2 drags, 3 all motion
};

// What the parser reports, in the terms of this module rather than the library's.
class ParserListener
{
public:
    virtual ~ParserListener() = default;
    virtual void putGlyph(int row, int column, const char32_t *codes, int count, int width) = 0;
    virtual void moveCursor(int row, int column) = 0;
    virtual void scrollRect(const CellRect &rect, int downward, int rightward) = 0;
    virtual void moveRect(const CellRect &destination, const CellRect &source) = 0;
    virtual void erase(const CellRect &rect) = 0;
    virtual void penChanged(const CellAttributes &pen) = 0;
    virtual void modeChanged(ParserMode mode, int value) = 0;
    virtual void titleChanged(const QString &title) = 0;
    virtual void iconNameChanged(const QString &name) = 0;
    virtual void bell() = 0;
    // Returns how far the cursor moves with the resize.
    virtual CursorShift resized(int rows, int columns) = 0;
    // An OSC string other than a title, whole: its number and what follows the ";".
    virtual void osc(int command, QByteArrayView payload) = 0;
    // Bytes the terminal answers the program with (device attributes, reports).
    virtual void output(QByteArrayView bytes) = 0;
};

// The escape-sequence parser: the one place that uses the parsing library. It keeps
// the library's state layer (cursor, modes, pen, scrolling region, character sets)
// and hands every effect on the cells to a listener; the cells themselves are ours.
class VtermAdapter
{
public:
    VtermAdapter(int rows, int columns, ParserListener &listener);
    ~VtermAdapter();
    VtermAdapter(const VtermAdapter &) = delete;
    VtermAdapter &operator=(const VtermAdapter &) = delete;

    void write(QByteArrayView bytes);
    void resize(int rows, int columns);
    // The colours the library answers colour queries with; of the palette it keeps the
    // 16 named colours.
    void setColors(const QColor &foreground, const QColor &background,
                   const std::array<QColor, 256> &palette);

    // The library's widths the emulator needs, measured once per process on a thread of
    // their own, which the first terminal starts: measuring them takes longer than the
    // terminal takes to open, and its first output hardly needs them.
    struct Widths
    {
        // The characters beyond U+FFFF to which the library gives one or two cells where
        // the C library gives the other number, sorted by code. Empty when the stand-ins
        // the scanner uses do not have the widths it needs.
        std::vector<WidthCorrection> corrections;
        // The cells the library gives each character up to U+FFFF that it puts on a cell
        // of its own and never joins to the character before (1 or 2), indexed by code;
        // 0 for every other. Empty without the library.
        std::vector<std::uint8_t> plain;
    };
    // Starts the measuring the first time; null while it goes on.
    static const Widths *measuredWidths();
    // Waits for the measuring to end.
    static const Widths &widths();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Terminal
