#pragma once

#include "glyph_advances.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace Terminal::Ui {

class FallbackFinder;
struct FallbackAnswers;

// What the finder's thread found for a character: a font that draws it, made and made
// ready there, or no font when none has it.
struct FallbackAnswer
{
    int style = 0;
    char32_t code = 0;
    QRawFont font;
    GlyphAdvances advances;
};

// Characters shaped once: each character's glyph in the font that draws it (the cell's
// font or a fallback font), kept for every later paint, so that painting a frame lays
// out no text. Belongs to the fonts of one CellMetrics, on the thread that paints.
//
// A character the cell's font lacks needs a fallback font, and finding one makes the
// toolkit load font after font (most of a second for a script no font has), and loading
// the one found takes tens of milliseconds more: both are done on a thread of its own,
// once per script and style, while the character is drawn with the cell's font. When the
// font is ready `found` is called, so that the view paints again; later characters of
// the script come from it at once.
//
// Drawing a glyph the first time (reading its outline, running its hinting, making it
// bold or slanted where the font has no such face, blending it into the toolkit's glyph
// cache) takes tens of microseconds, more than a hundred on a busy machine, so a screen
// of characters not drawn before would hold the painting thread for a large part of a
// second: a paint prepares new glyphs only until its time is up (startPaint), leaves
// the other characters out and the view paints again for them, so that the screen
// fills in over a few frames.
class GlyphCache
{
public:
    using Clock = std::chrono::steady_clock;

    struct Glyph
    {
        QRawFont font;
        quint32 index = 0;
        qreal advance = 0;
        // Drawn with the cell's font while the font that has it is being looked for.
        bool provisional = false;
        // Not drawn in this paint: its time for new glyphs is up.
        bool deferred = false;
        // Not found before: drawn at once, so that the time it takes to draw counts
        // against the paint's time for new glyphs.
        bool fresh = false;
    };

    GlyphCache();
    ~GlyphCache();
    GlyphCache(const GlyphCache &) = delete;
    GlyphCache &operator=(const GlyphCache &) = delete;

    // The glyph of `code` in `font`, the style-th of the metrics' fonts. Valid until
    // the next call.
    const Glyph *find(const QFont &font, int style, char32_t code);
    // Starts a paint that prepares glyphs not found before until `deadline`, and at
    // least `atLeast` of them, so that every paint makes headway however slow the
    // machine; characters past that are deferred to the next paint. Without a call
    // there is no limit.
    void startPaint(Clock::time_point deadline, int atLeast);
    // Whether the paint since startPaint() left characters out.
    bool hasDeferred() const { return m_deferredAny; }
    // Whether characters are being looked for on the other thread.
    bool isLooking() const { return !m_asked.isEmpty(); }
    // Called on this thread when fonts for characters asked about are known.
    void setFoundHandler(std::function<void()> found) { m_found = std::move(found); }

private:
    // The cell's font in one style: the raw font that draws its glyphs, and its
    // description, for making it again on the finder's thread.
    struct Primary
    {
        QRawFont raw;
        GlyphAdvances advances;
        QString description;
    };
    // A fallback font, with the script it was found for.
    struct Fallback
    {
        QRawFont raw;
        GlyphAdvances advances;
        int script = 0;
    };
    enum class ScriptLookup
    {
        None,
        Asked,
        Answered,
    };

    const Primary &primaryFace(const QFont &font, int style);
    const Fallback *knownFallback(int style, char32_t code) const;
    static Glyph glyphIn(const QRawFont &raw, const GlyphAdvances &advances, char32_t code);
    bool mayPrepare();
    void takeAnswers();
    void answered(int style, char32_t code);

    // More than the characters a stream of many scripts shows in all four styles; past
    // it the cache starts again rather than grow without bound.
    static constexpr qsizetype limit = 32768;
    static constexpr int styles = 4;
    QHash<quint64, Glyph> m_glyphs;
    std::optional<Primary> m_primary[styles];
    // At most one font a style for each font installed: a font is kept only for a
    // character none of those before has.
    std::vector<Fallback> m_fallbacks[styles];
    QSet<quint64> m_asked;
    QHash<int, ScriptLookup> m_scripts[styles];
    Glyph m_provisional;
    Glyph m_deferred;
    Glyph m_fresh;
    std::optional<Clock::time_point> m_deadline;
    int m_newGlyphsOwed = 0;
    bool m_deferredAny = false;
    std::function<void()> m_found;
    std::unique_ptr<QObject> m_context;
    std::shared_ptr<FallbackAnswers> m_answers;
};

} // namespace Terminal::Ui
