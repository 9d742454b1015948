#include "shown_text.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <algorithm>

namespace Window::Ui {

bool fontsDrawWhole(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Where no font has a character Qt draws an empty box: the font's first glyph, or,
    // for a script that no installed font claims (Devanagari without its fonts), a box
    // of its own that comes from no font file and so has no character map.
    const auto drawsBoxes = [](const QGlyphRun &run) {
        const QRawFont font = run.rawFont();
        return !font.isValid() || run.glyphIndexes().contains(0u) ||
               font.fontTable("cmap").isEmpty();
    };
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return std::ranges::none_of(runs, drawsBoxes);
}

} // namespace Window::Ui
