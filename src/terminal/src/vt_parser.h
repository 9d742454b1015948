#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

namespace Terminal {

// A finished escape sequence, control sequence or device control string header: its
// private marker, intermediates, parameters and final byte.
struct VtSequence
{
    // A sequence with more parameters than this is dropped whole.
    static constexpr int maxParameters = 32;
    // Larger values are read as this.
    static constexpr int maxValue = 65535;

    char leader = 0; // one of < = > ? after CSI or DCS, else 0
    char intermediate = 0;
    // A second intermediate; sequences we act on never have more than two.
    char secondIntermediate = 0;
    char final = 0;
    int count = 0;
    // -1 for a parameter left empty.
    std::array<int, maxParameters> values{};
    // Whether the parameter followed a colon: a part of the one before it.
    std::array<bool, maxParameters> subparameter{};

    // The parameter, or `fallback` where it is missing, empty or, when `zeroIsDefault`,
    // 0 (as most counts and positions read it).
    int parameter(int index, int fallback, bool zeroIsDefault = true) const
    {
        if (index >= count || values[index] < 0 || (zeroIsDefault && values[index] == 0))
            return fallback;
        return values[index];
    }
};

// What the parser hands on, in the order of the output.
class VtHandler
{
public:
    virtual ~VtHandler() = default;
    // Characters to put: printable ASCII, or code points (U+FFFD for malformed UTF-8).
    virtual void printAscii(const char *text, qsizetype count) = 0;
    virtual void print(const char32_t *codes, qsizetype count) = 0;
    // A C0 control, or a C1 control arriving as its UTF-8 form.
    virtual void execute(char32_t control) = 0;
    virtual void escape(const VtSequence &sequence) = 0;
    virtual void controlSequence(const VtSequence &sequence) = 0;
    // An OSC string, whole; `bellEnded` when BEL rather than ST ended it.
    virtual void operatingSystemCommand(QByteArrayView text, bool bellEnded) = 0;
    // A device control string, whole: its header and its data.
    virtual void deviceControl(const VtSequence &header, QByteArrayView data) = 0;
};

// Reads a terminal's output: the DEC/ECMA-48 state machine (ground, escape, control
// sequence, device control, OSC and SOS/PM/APC strings, with their entry, exit and
// ignore rules) over bytes decoded as UTF-8. Sequences and strings split across writes
// are kept until they end; a string longer than the limit is dropped. CAN and SUB abort
// whatever is under way. The transitions are one table, indexed by state and byte.
class VtParser
{
public:
    static constexpr qsizetype defaultStringLimit = 64 * 1024;

    explicit VtParser(qsizetype stringLimit = defaultStringLimit);

    void feed(QByteArrayView bytes, VtHandler &handler);
    // Back to the ground state, dropping what is under way.
    void reset();

    enum class State : std::uint8_t
    {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        DcsEntry,
        DcsParam,
        DcsIntermediate,
        DcsPassthrough,
        DcsIgnore,
        OscString,
        IgnoredString, // SOS, PM and APC, and strings over the limit
        // ESC inside a string: "\" ends it, anything else cancels it and starts an escape.
        StringEscape,
        Count,
    };

    enum class Action : std::uint8_t
    {
        None,
        Print,        // ground: the start of a run of characters
        Execute,      // a C0 control
        Clear,        // entering an escape, control sequence or device control header
        Collect,      // an intermediate or private marker
        Param,        // a digit, ";" or ":"
        EscDispatch,  // final byte of an escape sequence
        CsiDispatch,  // final byte of a control sequence
        Hook,         // final byte of a device control header
        Put,          // a byte of string data
        StringStart,  // OSC or SOS/PM/APC opened
        StringEnd,    // BEL ending a string
        StringEscape, // ESC inside a string
        Cancel,       // CAN, SUB, or a byte past ASCII in an escape: back to ground
    };

    struct Transition
    {
        Action action = Action::None;
        State next = State::Ground;
    };

private:
    void printRun(const unsigned char *&at, const unsigned char *end, VtHandler &handler);
    bool decodeWhole(const unsigned char *&at, const unsigned char *end, VtHandler &handler);
    void decode(const unsigned char *&at, const unsigned char *end, VtHandler &handler);
    void flushDecoded(VtHandler &handler);
    void perform(Action action, unsigned char byte, VtHandler &handler);
    // A digit, ";" or ":".
    static bool isParameterByte(unsigned char byte) { return byte >= 0x30 && byte <= 0x3b; }
    void readParameters(const unsigned char *&at, const unsigned char *end);
    void param(unsigned char byte);
    void collect(unsigned char byte);
    void clear();
    void putString(unsigned char byte);
    void endString(bool bellEnded, VtHandler &handler);

    qsizetype m_stringLimit;
    State m_state = State::Ground;
    // The string state an ESC interrupted.
    State m_stringState = State::Ground;
    VtSequence m_sequence;
    bool m_tooMany = false;
    QByteArray m_string;
    // UTF-8 decoding: the code point so far and the continuation bytes still wanted.
    char32_t m_code = 0;
    int m_needed = 0;
    char32_t m_lowest = 0;
    std::array<char32_t, 256> m_decoded{};
    int m_decodedCount = 0;
};

} // namespace Terminal
