#pragma once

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
        ClearScrollback,    // CSI 3 J
        PushKeyboardFlags,  // CSI > flags u; value = flags
        PopKeyboardFlags,   // CSI < count u; value = count
        SetKeyboardFlags,   // CSI = flags ; mode u; value = flags, extra = mode
        QueryKeyboardFlags, // CSI ? u
        PrivateMode,        // CSI ? mode h / l for the modes the emulator tracks; extra = on
        PenExtras,          // SGR changed dim (value) or invisible (extra)
        FullReset,          // ESC c
        SoftReset,          // CSI ! p
    };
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
};

// A character the parser library gives another width than the C library does: the
// shell measures with the C library, so the screen must agree with it.
struct WidthCorrection
{
    char32_t code;
    int width;

    friend bool operator<(const WidthCorrection &a, char32_t code) { return a.code < code; }
};

// Reads the output stream ahead of the parser library. The library loses the start of
// an OSC or DCS string split across two writes (and reports a split between ESC and
// "\" as a length of SIZE_MAX), knows nothing of CSI 3 J, the kitty keyboard flags or
// dim and invisible text, and does not tell which input modes are on. The scanner holds
// back an unfinished string until its terminator arrives (dropping a string longer than
// the limit), and reports those sequences at their place in the stream. It follows the
// library's rules for where sequences end, so both read the stream alike.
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
    };
    static constexpr int maxParameters = 16;

    struct Cursor;
    void escapeByte(Cursor &cursor, unsigned char byte);
    void csiByte(Cursor &cursor, unsigned char byte);
    void stringByte(Cursor &cursor, unsigned char byte);
    void stringEscapeByte(Cursor &cursor, unsigned char byte);
    void discardByte(Cursor &cursor, unsigned char byte);
    void finishChunk(Cursor &cursor);
    qsizetype completePartialText(QByteArrayView bytes, ScannerSink &sink);
    void groundText(Cursor &cursor, qsizetype end);
    void holdIncompleteText(Cursor &cursor);
    void beginString();
    void resetCsi();
    void dispatchCsi(Cursor &cursor, unsigned char final);
    void dispatchSgr(Cursor &cursor);
    int parameter(int index, int fallback) const;
    void report(Cursor &cursor, ScannedSequence sequence);

    qsizetype m_stringLimit;
    State m_state = State::Ground;
    // Bytes not yet passed through: an unfinished string, or an ESC that ended the
    // last write and may start one.
    QByteArray m_held;
    qsizetype m_stringLength = 0;
    // The start of a UTF-8 character that the last write cut off.
    QByteArray m_partialText;
    const std::vector<WidthCorrection> *m_corrections = nullptr;
    char m_leader = 0;
    char m_intermediate = 0;
    bool m_csiInvalid = false;
    int m_parameterCount = 0;
    std::array<int, maxParameters> m_parameters{};
    std::array<bool, maxParameters> m_hasSubparameter{};
    // The SGR attributes the library does not keep, as the stream has left them so
    // far; reported as PenExtras when they change.
    bool m_dim = false;
    bool m_invisible = false;
};

} // namespace Terminal
