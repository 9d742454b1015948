#pragma once

#include "terminal/cell.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <vector>

namespace Terminal {

// A control sequence that the parser library does not act on (or does not report) and
// the emulator must: where it ends in the byte stream, what it asks for.
struct ScannedSequence
{
    enum class Kind
    {
        ClearScrollback,      // CSI 3 J
        PushKeyboardFlags,    // CSI > flags u; value = flags
        PopKeyboardFlags,     // CSI < count u; value = count
        SetKeyboardFlags,     // CSI = flags ; mode u; value = flags, extra = mode
        QueryKeyboardFlags,   // CSI ? u
        PrivateMode,          // CSI ? mode h / l for the modes the emulator tracks; extra = on
        KeypadMode,           // ESC = (value 1) or ESC > (value 0)
        PenExtras,            // the styles below changed; value = those that are on
        FullReset,            // ESC c
        SoftReset,            // CSI ! p
        UnknownStatusRequest, // DCS $ q for a setting the library does not report
        ScreenAlignment,      // ESC # 8, which fills the screen with E
    };
    // The styles the parser library does not keep: the scanner follows them from SGR and
    // the cursor save and restore, as CellStyle bits.
    static constexpr int penExtraStyles =
        int(CellStyle::Dim) | int(CellStyle::Invisible) | int(CellStyle::Overline);
    Kind kind;
    int value = 0;
    int extra = 0;
};

// Where the scanner hands its results, in stream order.
class ScannerSink
{
public:
    virtual ~ScannerSink() = default;
    // Bytes for the parser. An OSC or DCS string is always handed over whole.
    virtual void passThrough(QByteArrayView bytes) = 0;
    // A sequence the emulator acts on; every byte up to its end was passed through.
    virtual void sequence(const ScannedSequence &sequence) = 0;
    // A character whose width the parser library has wrong, passed through as a stand-in
    // of the right width: what the library puts for the stand-in is `original`.
    virtual void passThroughStandIn(char32_t original, QByteArrayView standIn) = 0;
    // Plain text that follows the character `first`, which the last pass-through ended
    // with: the sink may put a leading part of `rest` on the screen itself, keeping the
    // parser in step, and returns how many bytes of it it took. `rest` holds only
    // characters the plain widths give a width, each whole, and SGR sequences between
    // them that the scanner has nothing to do with (it ends with a character): the sink
    // hands each to the parser where it stands, which changes the pen and nothing else.
    virtual qsizetype putPlainText(QByteArrayView first, QByteArrayView rest) = 0;
    // Whether the last character the parser put by itself has a width, so that REP
    // (CSI n b), which the parser is about to read, has something to repeat.
    virtual bool canRepeat() const = 0;
};

// A character the parser library gives another width than the C library does: the
// shell measures with the C library, so the screen must agree with it.
struct WidthCorrection
{
    char32_t code;
    int width;

    friend bool operator<(const WidthCorrection &a, char32_t b) { return a.code < b; }
};

// Reads the output stream ahead of the parser library. The library loses the start of
// an OSC or DCS string split across two writes (and reports a split between ESC and
// "\" as a length of SIZE_MAX), knows nothing of CSI 3 J, the kitty keyboard flags or
// dim, invisible and overlined text, and does not tell which input modes are on. The
// scanner holds back an unfinished string until its terminator arrives (dropping a
// string longer than the limit), and reports those sequences at their place in the
// stream. It follows the library's rules for where sequences end, so both read the
// stream alike.
//
// Where the library reads a sequence wrongly, the scanner hands it a corrected one: a
// true colour with a colour-space field (38:2::r:g:b) loses the field, which the library
// takes for the red part, and an underline colour (58), which the library takes for
// styles, is left out. It keeps the character sets the library does not save with the
// cursor, and puts them back when the cursor is restored; it shows the blank of the DEC
// line-drawing set where the library leaves an underscore, and that set's plain "<=" and
// ">=" signs where the library puts slanted ones. REP is cancelled where the last
// character the library put has no width (or none was put): the library would repeat it
// for ever. DECCOLM (CSI ? 3 h or l), which the
// library ignores, is followed by what it does to a terminal that keeps its width: the
// margins reset, the screen cleared (unless mode 95 asks to keep it) and the cursor home.
class SequenceScanner
{
public:
    static constexpr qsizetype defaultStringLimit = 64 * 1024;

    explicit SequenceScanner(qsizetype stringLimit = defaultStringLimit);

    void scan(QByteArrayView bytes, ScannerSink &sink);

    // Sorted by code; only characters of four UTF-8 bytes are looked for.
    void setWidthCorrections(const std::vector<WidthCorrection> *corrections)
    {
        m_corrections = corrections;
    }
    // The cells the library gives each character up to U+FFFF that it puts on cells of
    // its own and never joins to the one before (1 or 2), indexed by code; 0 for every
    // other. With them the scanner offers long runs of such characters to the sink's
    // putPlainText, while the library's state lets the sink put them exactly as the
    // library would: none of insert mode, origin mode, left and right margins,
    // double-width lines, single shifts, a character set other than ASCII, or malformed
    // UTF-8 (which can leave the library's decoders holding half a character). A run
    // goes on across the colour changes between words (SGR sequences that change nothing
    // but the library's pen). Null (the default) passes every byte through.
    void setPlainWidths(const std::uint8_t *widths) { m_plainWidths = widths; }
    const std::uint8_t *plainWidths() const { return m_plainWidths; }
    // The stand-ins the library is given: a wide and a narrow character no program
    // prints.
    static constexpr char32_t wideStandIn = 0x3FFFD;
    static constexpr char32_t narrowStandIn = 0x10FFFD;

private:
    enum class State : std::uint8_t
    {
        Ground,
        Escape,
        EscapeIntermediate,
        Csi,
        String,
        StringEscape,
        DiscardString,
        DiscardStringEscape,
        // The rest of a control sequence with more parameters than are kept.
        DiscardCsi,
    };
    static constexpr int maxParameters = 16;

    // The character sets as the library has them: which set each of G0 to G3 holds (by
    // its designating final byte) and which of them is shifted in.
    struct CharacterSets
    {
        std::array<char, 4> designations{'B', 'B', 'B', 'B'};
        std::uint8_t shiftedIn = 0;
        friend bool operator==(const CharacterSets &, const CharacterSets &) = default;
    };
    // What the cursor save keeps beyond what the library keeps itself.
    struct SavedCursor
    {
        CharacterSets sets;
        int penExtras = 0;
    };

    struct Cursor;
    void escapeByte(Cursor &cursor, unsigned char byte);
    void escapeIntermediateByte(Cursor &cursor, unsigned char byte);
    enum class CancelledByte
    {
        Dropped,
        Kept,
    };
    void cancelEscape(Cursor &cursor, CancelledByte byte);
    void csiByte(Cursor &cursor, unsigned char byte);
    // Reads the digits and separators of a control sequence up to the first other byte,
    // which is csiByte's.
    void csiParameters(Cursor &cursor);
    enum class ParameterByte : std::uint8_t
    {
        Read,
        TooMany, // a separator after the last parameter kept
        Other,
    };
    ParameterByte readParameterByte(unsigned char byte);
    void tooManyParameters(Cursor &cursor);
    void discardCsiByte(Cursor &cursor, unsigned char byte);
    void stringByte(Cursor &cursor, unsigned char byte);
    void stringEscapeByte(Cursor &cursor, unsigned char byte);
    void discardByte(Cursor &cursor, unsigned char byte);
    void finishChunk(Cursor &cursor);
    qsizetype completePartialText(QByteArrayView bytes, ScannerSink &sink);
    qsizetype groundText(Cursor &cursor, qsizetype end);
    void correctWidths(Cursor &cursor, qsizetype position, qsizetype end);
    qsizetype plainText(Cursor &cursor, qsizetype position, qsizetype end);
    qsizetype plainRunEnd(const unsigned char *bytes, qsizetype position, qsizetype end) const;
    qsizetype continuedRunEnd(const unsigned char *bytes, qsizetype end, qsizetype size);
    qsizetype inertSgrEnd(const unsigned char *bytes, qsizetype at, qsizetype size);
    qsizetype otherText(Cursor &cursor, qsizetype position, qsizetype end);
    void noteMalformedText(const Cursor &cursor, qsizetype position, qsizetype end);
    void offerPlainRun(Cursor &cursor, qsizetype position, qsizetype end);
    static qsizetype offerEnd(const unsigned char *bytes, qsizetype position, qsizetype runEnd,
                              qsizetype end);
    bool offersPlainText() const;
    void noteControl(unsigned char byte);
    void restoreCursor(Cursor &cursor);
    void holdIncompleteText(Cursor &cursor);
    void holdCsi(Cursor &cursor);
    void releaseCsi(Cursor &cursor, qsizetype end);
    // Hands the parser what comes before `end`, with the held start of a sequence.
    void passThroughTo(Cursor &cursor, qsizetype end);
    void beginString();
    void handOverString(Cursor &cursor, qsizetype terminatorLength, bool terminated);
    void resetCsi();
    void dispatchCsi(Cursor &cursor, unsigned char final);
    void changeColumnMode(Cursor &cursor);
    void checkRepeat(Cursor &cursor);
    void dispatchSgr(Cursor &cursor);
    struct SgrEffect
    {
        int extras = 0;
        bool corrected = false;
    };
    SgrEffect sgrEffect() const;
    int sgrGroupEnd(int index) const;
    bool isColourSpaceGroup(int index, int end) const;
    QByteArray sgrForParser() const;
    int parameter(int index, int fallback) const;
    void report(Cursor &cursor, ScannedSequence sequence);

    qsizetype m_stringLimit;
    State m_state = State::Ground;
    // Bytes not yet passed through: an unfinished string, or an ESC that ended the
    // last write and may start one.
    QByteArray m_held;
    // The start of a control sequence that the last write cut off, kept so that the
    // sequence can still be corrected; and whether a start too long to keep was passed
    // through instead, which leaves it as it is.
    QByteArray m_heldCsi;
    bool m_csiPassed = false;
    // Control characters inside the control sequence, which the library carries out
    // where they stand; they go ahead of a corrected sequence.
    QByteArray m_csiControls;
    qsizetype m_stringLength = 0;
    // The start of a UTF-8 character that the last write cut off.
    QByteArray m_partialText;
    const std::vector<WidthCorrection> *m_corrections = nullptr;
    char m_leader = 0;
    char m_intermediate = 0;
    // The intermediate of an escape sequence; 0 after a second one, which the library
    // ignores.
    char m_escapeIntermediate = 0;
    bool m_csiInvalid = false;
    int m_parameterCount = 0;
    std::array<int, maxParameters> m_parameters{};
    std::array<bool, maxParameters> m_hasSubparameter{};
    // The SGR attributes the library does not keep, as the stream has left them so
    // far; reported as PenExtras when they change.
    int m_penExtras = 0;
    CharacterSets m_sets;
    SavedCursor m_saved;
    // DECNCSM (mode 95): DECCOLM leaves the screen as it is.
    bool m_keepScreenOnColumnMode = false;
    const std::uint8_t *m_plainWidths = nullptr;
    // IRM (CSI 4 h), which moves the rest of the row along with each character put.
    bool m_insertMode = false;
    // A state in which the library may put plain text otherwise than the sink would
    // (origin mode, margins, double-width lines, single shifts, malformed UTF-8): rare
    // enough that it ends the offers for good rather than being followed.
    bool m_plainTextUnsafe = false;
};

} // namespace Terminal
