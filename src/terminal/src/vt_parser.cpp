#include "vt_parser.h"

#include <algorithm>

namespace Terminal {

namespace {

using State = VtParser::State;
using Action = VtParser::Action;
using Transition = VtParser::Transition;
constexpr int stateCount = int(State::Count);
using Table = std::array<std::array<Transition, 256>, stateCount>;

constexpr char32_t replacement = 0xFFFD;

constexpr void fill(Table &table, State state, int first, int last, Action action, State next)
{
    for (int byte = first; byte <= last; ++byte)
        table[int(state)][byte] = {action, next};
}

// The rows of the controls and the C0 bytes, which mostly act the same in every state:
// executed where a sequence is being read, ignored inside strings.
constexpr void controls(Table &table, State state, Action c0)
{
    fill(table, state, 0x00, 0x1f, c0, state);
    fill(table, state, 0x18, 0x18, Action::Cancel, State::Ground);
    fill(table, state, 0x1a, 0x1a, Action::Cancel, State::Ground);
    fill(table, state, 0x1b, 0x1b, Action::Clear, State::Escape);
}

// Inside a string, BEL ends it and ESC may start its terminator.
constexpr void stringControls(Table &table, State state)
{
    controls(table, state, Action::None);
    fill(table, state, 0x07, 0x07, Action::StringEnd, State::Ground);
    fill(table, state, 0x1b, 0x1b, Action::StringEscape, State::StringEscape);
}

// The parameter bytes of a control sequence or device control header, from `state`.
constexpr void parameters(Table &table, State state, State param, State ignore)
{
    fill(table, state, 0x30, 0x3b, Action::Param, param);
    fill(table, state, 0x3c, 0x3f, Action::None, ignore);
}

constexpr Table makeTable()
{
    Table table{};
    // Ground: characters and controls.
    controls(table, State::Ground, Action::Execute);
    fill(table, State::Ground, 0x20, 0xff, Action::Print, State::Ground);
    fill(table, State::Ground, 0x7f, 0x7f, Action::None, State::Ground);

    // Escape. A byte past ASCII, or DEL, ends the sequence and goes nowhere.
    controls(table, State::Escape, Action::Execute);
    fill(table, State::Escape, 0x20, 0x2f, Action::Collect, State::EscapeIntermediate);
    fill(table, State::Escape, 0x30, 0x7e, Action::EscDispatch, State::Ground);
    fill(table, State::Escape, 0x5b, 0x5b, Action::Clear, State::CsiEntry);
    fill(table, State::Escape, 0x50, 0x50, Action::Clear, State::DcsEntry);
    fill(table, State::Escape, 0x5d, 0x5d, Action::StringStart, State::OscString);
    for (const int start : {0x58, 0x5e, 0x5f})
        fill(table, State::Escape, start, start, Action::StringStart, State::IgnoredString);
    fill(table, State::Escape, 0x7f, 0xff, Action::Cancel, State::Ground);

    // An escape with intermediates ends at its final byte, whatever that is.
    controls(table, State::EscapeIntermediate, Action::Execute);
    fill(table, State::EscapeIntermediate, 0x20, 0x2f, Action::Collect, State::EscapeIntermediate);
    fill(table, State::EscapeIntermediate, 0x30, 0x7e, Action::EscDispatch, State::Ground);
    fill(table, State::EscapeIntermediate, 0x7f, 0xff, Action::Cancel, State::Ground);

    // Control sequences.
    controls(table, State::CsiEntry, Action::Execute);
    fill(table, State::CsiEntry, 0x20, 0x2f, Action::Collect, State::CsiIntermediate);
    parameters(table, State::CsiEntry, State::CsiParam, State::CsiParam);
    fill(table, State::CsiEntry, 0x3c, 0x3f, Action::Collect, State::CsiParam);
    fill(table, State::CsiEntry, 0x40, 0x7e, Action::CsiDispatch, State::Ground);
    fill(table, State::CsiEntry, 0x80, 0xff, Action::None, State::CsiIgnore);

    controls(table, State::CsiParam, Action::Execute);
    fill(table, State::CsiParam, 0x20, 0x2f, Action::Collect, State::CsiIntermediate);
    parameters(table, State::CsiParam, State::CsiParam, State::CsiIgnore);
    fill(table, State::CsiParam, 0x40, 0x7e, Action::CsiDispatch, State::Ground);
    fill(table, State::CsiParam, 0x80, 0xff, Action::None, State::CsiIgnore);

    controls(table, State::CsiIntermediate, Action::Execute);
    fill(table, State::CsiIntermediate, 0x20, 0x2f, Action::Collect, State::CsiIntermediate);
    fill(table, State::CsiIntermediate, 0x30, 0x3f, Action::None, State::CsiIgnore);
    fill(table, State::CsiIntermediate, 0x40, 0x7e, Action::CsiDispatch, State::Ground);
    fill(table, State::CsiIntermediate, 0x80, 0xff, Action::None, State::CsiIgnore);

    controls(table, State::CsiIgnore, Action::Execute);
    fill(table, State::CsiIgnore, 0x40, 0x7e, Action::None, State::Ground);
    fill(table, State::CsiIgnore, 0x20, 0x3f, Action::None, State::CsiIgnore);
    fill(table, State::CsiIgnore, 0x7f, 0xff, Action::None, State::CsiIgnore);

    // Device control strings: a header read like a control sequence, then the data.
    for (const State header : {State::DcsEntry, State::DcsParam, State::DcsIntermediate}) {
        controls(table, header, Action::None);
        fill(table, header, 0x20, 0x2f, Action::Collect, State::DcsIntermediate);
        fill(table, header, 0x40, 0x7e, Action::Hook, State::DcsPassthrough);
        fill(table, header, 0x7f, 0x7f, Action::None, header);
        fill(table, header, 0x80, 0xff, Action::None, State::DcsIgnore);
    }
    parameters(table, State::DcsEntry, State::DcsParam, State::DcsParam);
    fill(table, State::DcsEntry, 0x3c, 0x3f, Action::Collect, State::DcsParam);
    parameters(table, State::DcsParam, State::DcsParam, State::DcsIgnore);
    fill(table, State::DcsIntermediate, 0x30, 0x3f, Action::None, State::DcsIgnore);

    stringControls(table, State::DcsPassthrough);
    fill(table, State::DcsPassthrough, 0x20, 0xff, Action::Put, State::DcsPassthrough);
    fill(table, State::DcsPassthrough, 0x7f, 0x7f, Action::None, State::DcsPassthrough);
    stringControls(table, State::DcsIgnore);
    fill(table, State::DcsIgnore, 0x20, 0xff, Action::None, State::DcsIgnore);

    stringControls(table, State::OscString);
    fill(table, State::OscString, 0x20, 0xff, Action::Put, State::OscString);
    stringControls(table, State::IgnoredString);
    fill(table, State::IgnoredString, 0x20, 0xff, Action::None, State::IgnoredString);
    return table;
}

constexpr Table table = makeTable();

// The C1 controls that arrive as UTF-8 and act as their 7-bit forms (ESC and the byte
// 0x40 lower): IND, NEL, HTS, RI, SS2, SS3, DCS, SOS, CSI, ST, OSC, PM and APC.
bool isActingC1(char32_t code)
{
    switch (code) {
    case 0x84:
    case 0x85:
    case 0x88:
    case 0x8d:
    case 0x8e:
    case 0x8f:
    case 0x90:
    case 0x98:
    case 0x9b:
    case 0x9c:
    case 0x9d:
    case 0x9e:
    case 0x9f:
        return true;
    default:
        return false;
    }
}

} // namespace

VtParser::VtParser(qsizetype stringLimit) : m_stringLimit(stringLimit) {}

void VtParser::reset()
{
    m_state = State::Ground;
    m_string.clear();
    m_needed = 0;
    m_decodedCount = 0;
    clear();
}

void VtParser::feed(QByteArrayView bytes, VtHandler &handler)
{
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = at + bytes.size();
    while (at < end) {
        // A character cut off by the end of the last write is ended by whatever comes,
        // DEL included, just as it is when both arrive in one write.
        if (m_state == State::Ground && ((*at >= 0x20 && *at != 0x7f) || m_needed > 0)) {
            printRun(at, end, handler);
            continue;
        }
        if ((m_state == State::CsiEntry || m_state == State::CsiParam) && isParameterByte(*at)) {
            readParameters(at, end);
            continue;
        }
        const unsigned char byte = *at++;
        if (m_state == State::StringEscape) {
            if (byte == '\\') {
                m_state = m_stringState;
                endString(false, handler);
                continue;
            }
            // Anything but the terminator cancels the string and is read after the ESC.
            m_string.clear();
            m_state = State::Escape;
            clear();
        }
        const Transition transition = table[int(m_state)][byte];
        const State from = m_state;
        m_state = transition.next;
        if (transition.action == Action::StringEnd || transition.action == Action::StringEscape)
            m_stringState = from;
        perform(transition.action, byte, handler);
    }
    flushDecoded(handler);
}

void VtParser::perform(Action action, unsigned char byte, VtHandler &handler)
{
    switch (action) {
    case Action::None:
    case Action::Print:
        break;
    case Action::Execute:
        handler.execute(byte);
        break;
    case Action::Clear:
        clear();
        break;
    case Action::Collect:
        collect(byte);
        break;
    case Action::Param:
        param(byte);
        break;
    case Action::EscDispatch:
        m_sequence.final = static_cast<char>(byte);
        if (!m_tooMany)
            handler.escape(m_sequence);
        break;
    case Action::CsiDispatch:
        m_sequence.final = static_cast<char>(byte);
        if (!m_tooMany)
            handler.controlSequence(m_sequence);
        break;
    case Action::Hook:
        m_sequence.final = static_cast<char>(byte);
        m_string.clear();
        if (m_tooMany)
            m_state = State::DcsIgnore;
        break;
    case Action::Put:
        putString(byte);
        break;
    case Action::StringStart:
        m_string.clear();
        break;
    case Action::StringEnd:
        m_state = m_stringState;
        endString(true, handler);
        break;
    case Action::StringEscape:
        break;
    case Action::Cancel:
        m_string.clear();
        clear();
        break;
    }
}

void VtParser::clear()
{
    m_sequence.leader = 0;
    m_sequence.intermediate = 0;
    m_sequence.secondIntermediate = 0;
    m_sequence.final = 0;
    m_sequence.count = 0;
    m_tooMany = false;
}

void VtParser::collect(unsigned char byte)
{
    if (byte >= 0x3c) {
        m_sequence.leader = static_cast<char>(byte);
    } else if (m_sequence.intermediate == 0) {
        m_sequence.intermediate = static_cast<char>(byte);
    } else if (m_sequence.secondIntermediate == 0) {
        m_sequence.secondIntermediate = static_cast<char>(byte);
    } else {
        // Three intermediates name nothing we act on.
        m_tooMany = true;
    }
}

// The parameters of a control sequence, the bulk of colour-dense output, read in one
// loop rather than a step of the table a byte; as the table would, they leave the
// sequence in its parameter state.
void VtParser::readParameters(const unsigned char *&at, const unsigned char *end)
{
    m_state = State::CsiParam;
    VtSequence &s = m_sequence;
    while (at < end && isParameterByte(*at)) {
        if (*at > '9' || s.count == 0) {
            param(*at++);
            continue;
        }
        // The digits of the parameter under way, as param would add them one by one.
        int value = std::max(s.values[s.count - 1], 0);
        for (; at < end && *at >= '0' && *at <= '9'; ++at)
            value = std::min(value * 10 + (*at - '0'), VtSequence::maxValue);
        s.values[s.count - 1] = value;
    }
}

void VtParser::param(unsigned char byte)
{
    VtSequence &s = m_sequence;
    if (s.count == 0) {
        s.count = 1;
        s.values[0] = -1;
        s.subparameter[0] = false;
    }
    if (byte >= '0' && byte <= '9') {
        int &value = s.values[s.count - 1];
        value = std::min((value < 0 ? 0 : value) * 10 + (byte - '0'), VtSequence::maxValue);
        return;
    }
    if (s.count == VtSequence::maxParameters) {
        m_tooMany = true;
        return;
    }
    s.values[s.count] = -1;
    s.subparameter[s.count] = byte == ':';
    ++s.count;
}

void VtParser::putString(unsigned char byte)
{
    if (m_string.size() >= m_stringLimit) {
        // Too long for anything we act on: the rest is passed over up to its end.
        m_string.clear();
        m_state = m_state == State::OscString ? State::IgnoredString : State::DcsIgnore;
        return;
    }
    m_string.append(static_cast<char>(byte));
}

void VtParser::endString(bool bellEnded, VtHandler &handler)
{
    const State state = m_state;
    m_state = State::Ground;
    if (state == State::OscString)
        handler.operatingSystemCommand(m_string, bellEnded);
    else if (state == State::DcsPassthrough)
        handler.deviceControl(m_sequence, m_string);
    m_string.clear();
    if (m_string.capacity() > 4096)
        m_string.squeeze();
}

// A run of characters in the ground state: ASCII handed on as it stands, anything else
// decoded from UTF-8. Stops at a control, at DEL, or after a C1 control that changed
// the state.
void VtParser::printRun(const unsigned char *&at, const unsigned char *end, VtHandler &handler)
{
    while (at < end) {
        const unsigned char byte = *at;
        if (m_needed == 0 && byte >= 0x20 && byte < 0x7f) {
            flushDecoded(handler);
            const unsigned char *start = at;
            while (at < end && *at >= 0x20 && *at < 0x7f)
                ++at;
            handler.printAscii(reinterpret_cast<const char *>(start), at - start);
            continue;
        }
        if (m_needed == 0 && (byte < 0x20 || byte == 0x7f))
            break;
        if (m_needed == 0 && byte >= 0xc2 && byte < 0xf0 && decodeWhole(at, end, handler))
            continue;
        decode(at, end, handler);
        if (m_state != State::Ground)
            break;
    }
    flushDecoded(handler);
}

// Decodes the well-formed characters of two or three bytes that lie whole in the write
// and are no controls, the bulk of text outside ASCII, up to the first that is not one;
// false when there was none.
bool VtParser::decodeWhole(const unsigned char *&at, const unsigned char *end, VtHandler &handler)
{
    const unsigned char *const start = at;
    while (at < end && *at >= 0xc2 && *at < 0xf0) {
        const unsigned char byte = *at;
        char32_t code = 0;
        qsizetype length = 0;
        if (byte < 0xe0) {
            if (end - at < 2 || (at[1] & 0xc0) != 0x80)
                break;
            code = (char32_t(byte & 0x1f) << 6) | char32_t(at[1] & 0x3f);
            length = 2;
            if (code < 0xa0)
                break;
        } else {
            if (end - at < 3 || (at[1] & 0xc0) != 0x80 || (at[2] & 0xc0) != 0x80)
                break;
            code = (char32_t(byte & 0x0f) << 12) | (char32_t(at[1] & 0x3f) << 6) |
                   char32_t(at[2] & 0x3f);
            length = 3;
            if (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))
                break;
        }
        at += length;
        m_decoded[m_decodedCount++] = code;
        if (m_decodedCount == int(m_decoded.size()))
            flushDecoded(handler);
    }
    return at != start;
}

// Decodes one byte of UTF-8 (or, at a byte that ends a character too soon, none).
void VtParser::decode(const unsigned char *&at, const unsigned char *end, VtHandler &handler)
{
    Q_UNUSED(end);
    const unsigned char byte = *at;
    char32_t code = 0;
    if (m_needed > 0) {
        if ((byte & 0xc0) != 0x80) {
            // The character ended too soon: one replacement, and the byte is read anew.
            m_needed = 0;
            code = replacement;
        } else {
            ++at;
            m_code = (m_code << 6) | (byte & 0x3f);
            if (--m_needed > 0)
                return;
            code = m_code;
            if (code < m_lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                code = replacement;
        }
    } else {
        ++at;
        if (byte < 0x80) {
            code = byte;
        } else if (byte >= 0xc2 && byte <= 0xdf) {
            m_code = byte & 0x1f;
            m_needed = 1;
            m_lowest = 0x80;
            return;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            m_code = byte & 0x0f;
            m_needed = 2;
            m_lowest = 0x800;
            return;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            m_code = byte & 0x07;
            m_needed = 3;
            m_lowest = 0x10000;
            return;
        } else {
            code = replacement;
        }
    }
    if (code >= 0x80 && code < 0xa0) {
        flushDecoded(handler);
        if (!isActingC1(code))
            return;
        const Transition transition = table[int(State::Escape)][code - 0x40];
        clear();
        m_state = transition.next;
        perform(transition.action, static_cast<unsigned char>(code - 0x40), handler);
        return;
    }
    if (code < 0x20 || code == 0x7f) {
        // Only a replaced byte gets here with m_needed reset; the control is read anew.
        return;
    }
    m_decoded[m_decodedCount++] = code;
    if (m_decodedCount == int(m_decoded.size()))
        flushDecoded(handler);
}

void VtParser::flushDecoded(VtHandler &handler)
{
    if (m_decodedCount == 0)
        return;
    handler.print(m_decoded.data(), m_decodedCount);
    m_decodedCount = 0;
}

} // namespace Terminal
