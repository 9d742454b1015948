#pragma once

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace Terminal::Ui {

class FallbackFinder;
struct FallbackAnswers;

// The font found for a character on the finder's thread: its family, or none when no
// font has it.
struct FallbackAnswer
{
    int style = 0;
    char32_t code = 0;
    QString family;
};

// Characters shaped once: each character's glyph in the font that draws it (the cell's
// font or a fallback font), kept for every later paint, so that painting a frame lays
// out no text. Belongs to the fonts of one CellMetrics, on the thread that paints.
//
// A character the cell's font lacks needs a fallback font, and finding one makes the
// toolkit load font after font (most of a second for a script no font has): that is
// done on a thread of its own, once per script and style, while the character is drawn
// with the cell's font. When the font is known `found` is called, so that the view
// paints again; later characters of the script come from it at once.
class GlyphCache
{
public:
    struct Glyph
    {
        QRawFont font;
        quint32 index = 0;
        qreal advance = 0;
        // Drawn with the cell's font while the font that has it is being looked for.
        bool provisional = false;
    };

    GlyphCache();
    ~GlyphCache();
    GlyphCache(const GlyphCache &) = delete;
    GlyphCache &operator=(const GlyphCache &) = delete;

    // The glyph of `code` in `font`, the style-th of the metrics' fonts. Valid until
    // the next call.
    const Glyph *find(const QFont &font, int style, char32_t code);
    // Whether characters are being looked for on the other thread.
    bool isLooking() const { return !m_asked.isEmpty(); }
    // Called on this thread when fonts for characters asked about are known.
    void setFoundHandler(std::function<void()> found) { m_found = std::move(found); }

private:
    // A font of the cell's style that draws glyphs, with the script it was found for.
    struct Face
    {
        QFont font;
        QRawFont raw;
        int script = 0;
        // The font's description, for making it again on the finder's thread.
        QString description;
    };
    enum class ScriptLookup
    {
        None,
        Asked,
        Answered,
    };

    const Face &primaryFace(const QFont &font, int style);
    const Face *knownFallback(int style, char32_t code) const;
    Glyph glyphIn(const Face &face, char32_t code) const;
    void takeAnswers();
    void answered(int style, char32_t code);
    // Loads the font of the first unmade answer that needs one; false when none did.
    bool makeFallbackFace();

    // A character set of this many is more than any screen shows; past it the cache
    // starts again rather than grow without bound.
    static constexpr qsizetype limit = 8192;
    static constexpr int styles = 4;
    QHash<quint64, Glyph> m_glyphs;
    std::optional<Face> m_primary[styles];
    std::vector<Face> m_fallbacks[styles];
    QSet<quint64> m_asked;
    // Answers naming a font not loaded yet.
    std::vector<FallbackAnswer> m_unmade;
    QHash<int, ScriptLookup> m_scripts[styles];
    Glyph m_provisional;
    std::function<void()> m_found;
    std::unique_ptr<QObject> m_context;
    std::shared_ptr<FallbackAnswers> m_answers;
    std::shared_ptr<FallbackFinder> m_finder;
};

} // namespace Terminal::Ui
