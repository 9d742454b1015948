#include "terminal/sequence_scanner.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Terminal {
namespace {

constexpr unsigned char bel = 0x07;
constexpr unsigned char can = 0x18;
constexpr unsigned char sub = 0x1a;
constexpr unsigned char esc = 0x1b;
// Parameters beyond this are as good as infinite to every sequence read here.
constexpr int parameterCeiling = 1'000'000;

bool isStringAbort(unsigned char byte)
{
    return byte == can || byte == sub;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the UTF-8 sequence a byte starts, or 0 for a byte that starts none.
int sequenceLength(unsigned char byte)
{
    if (byte >= 0xc2 && byte <= 0xdf)
        return 2;
    if (byte >= 0xe0 && byte <= 0xef)
        return 3;
    if (byte >= 0xf0 && byte <= 0xf4)
        return 4;
    return 0;
}

QByteArray utf8(char32_t code)
{
    const char32_t codes[1] = {code};
    return QString::fromUcs4(codes, 1).toUtf8();
}

} // namespace

// The position in the chunk being scanned: bytes before `run` were passed through or
// held, bytes from `run` to `next` wait to be passed through in one piece.
struct SequenceScanner::Cursor
{
    const char *data;
    qsizetype size;
    ScannerSink &sink;
    qsizetype next = 0;
    qsizetype run = 0;
    // Set when a byte must be read again in the new state.
    bool again = false;

    void flush(qsizetype end)
    {
        if (end > run)
            sink.passThrough(QByteArrayView(data + run, end - run));
        run = end;
    }
};

SequenceScanner::SequenceScanner(qsizetype stringLimit) : m_stringLimit(stringLimit) {}

void SequenceScanner::scan(QByteArrayView bytes, ScannerSink &sink)
{
    if (!m_partialText.isEmpty()) {
        bytes = bytes.sliced(completePartialText(bytes, sink));
        if (bytes.isEmpty())
            return;
    }
    Cursor cursor{bytes.data(), bytes.size(), sink};
    while (cursor.next < cursor.size) {
        if (m_state == State::Ground) {
            const void *found =
                std::memchr(cursor.data + cursor.next, esc, cursor.size - cursor.next);
            const qsizetype end =
                found ? static_cast<const char *>(found) - cursor.data : cursor.size;
            if (m_corrections)
                groundText(cursor, end);
            if (!found) {
                cursor.next = cursor.size;
                break;
            }
            cursor.next = end + 1;
            m_state = State::Escape;
            continue;
        }
        const auto byte = static_cast<unsigned char>(cursor.data[cursor.next]);
        cursor.again = false;
        switch (m_state) {
        case State::Ground:
            break;
        case State::Escape:
            escapeByte(cursor, byte);
            break;
        case State::EscapeIntermediate:
            if (byte == esc)
                m_state = State::Escape;
            else if (byte >= 0x30 || isStringAbort(byte))
                m_state = State::Ground;
            break;
        case State::Csi:
            csiByte(cursor, byte);
            break;
        case State::String:
            stringByte(cursor, byte);
            break;
        case State::StringEscape:
            stringEscapeByte(cursor, byte);
            break;
        case State::DiscardString:
        case State::DiscardStringEscape:
            discardByte(cursor, byte);
            break;
        }
        if (!cursor.again)
            ++cursor.next;
    }
    finishChunk(cursor);
}

qsizetype SequenceScanner::completePartialText(QByteArrayView bytes, ScannerSink &sink)
{
    const int wanted = sequenceLength(static_cast<unsigned char>(m_partialText.front()));
    qsizetype taken = 0;
    while (m_partialText.size() < wanted && taken < bytes.size() &&
           isContinuation(static_cast<unsigned char>(bytes[taken])))
        m_partialText.append(bytes[taken++]);
    if (m_partialText.size() < wanted && taken == bytes.size())
        return taken;
    // Whole, or cut short by a byte that starts something else (then the library shows
    // the broken start as it would have anyway).
    const QByteArray text = std::exchange(m_partialText, {});
    Cursor cursor{text.data(), text.size(), sink};
    if (m_corrections)
        groundText(cursor, text.size());
    cursor.flush(text.size());
    return taken;
}

void SequenceScanner::groundText(Cursor &cursor, qsizetype end)
{
    // Every character the corrections name lies beyond U+FFFF: it starts with F0.
    qsizetype position = cursor.next;
    while (position < end) {
        const void *found = std::memchr(cursor.data + position, 0xf0, end - position);
        if (!found)
            return;
        position = static_cast<const char *>(found) - cursor.data;
        if (end - position < 4) // cut by the end of the write: it waits whole
            return;
        const auto *bytes = reinterpret_cast<const unsigned char *>(cursor.data + position);
        if (!isContinuation(bytes[1]) || !isContinuation(bytes[2]) || !isContinuation(bytes[3])) {
            ++position;
            continue;
        }
        const char32_t code = (char32_t(bytes[1] & 0x3f) << 12) | (char32_t(bytes[2] & 0x3f) << 6) |
                              char32_t(bytes[3] & 0x3f);
        const auto correction =
            std::lower_bound(m_corrections->begin(), m_corrections->end(), code);
        if (correction != m_corrections->end() && correction->code == code) {
            static const QByteArray wide = utf8(wideStandIn);
            static const QByteArray narrow = utf8(narrowStandIn);
            cursor.flush(position);
            cursor.sink.passThroughStandIn(code, correction->width == 2 ? wide : narrow);
            cursor.run = position + 4;
        }
        position += 4;
    }
}

void SequenceScanner::holdIncompleteText(Cursor &cursor)
{
    // Looks back over at most three bytes for the start of a character they do not
    // finish.
    for (qsizetype back = 1; back <= 3 && cursor.size - back >= cursor.run; ++back) {
        const auto byte = static_cast<unsigned char>(cursor.data[cursor.size - back]);
        if (isContinuation(byte))
            continue;
        if (sequenceLength(byte) > back) {
            cursor.flush(cursor.size - back);
            m_partialText = QByteArray(cursor.data + cursor.size - back, back);
            cursor.run = cursor.size;
        }
        return;
    }
}

void SequenceScanner::escapeByte(Cursor &cursor, unsigned char byte)
{
    const bool escapeWasHeld = !m_held.isEmpty();
    if (byte == ']' || byte == 'P') {
        if (!escapeWasHeld) {
            cursor.flush(cursor.next - 1);
            m_held = QByteArray(1, static_cast<char>(esc));
        }
        m_held.append(static_cast<char>(byte));
        cursor.run = cursor.next + 1;
        beginString();
        return;
    }
    if (escapeWasHeld) {
        cursor.sink.passThrough(m_held);
        m_held.clear();
    }
    if (byte == '[') {
        resetCsi();
        m_state = State::Csi;
    } else if (byte == 'c') {
        m_state = State::Ground;
        m_dim = m_invisible = false;
        report(cursor, {ScannedSequence::Kind::FullReset});
    } else if (byte == esc) {
        m_state = State::Escape;
    } else if (byte >= 0x20 && byte <= 0x2f) {
        m_state = State::EscapeIntermediate;
    } else {
        m_state = State::Ground;
    }
}

void SequenceScanner::csiByte(Cursor &cursor, unsigned char byte)
{
    if (byte >= '0' && byte <= '9') {
        if (m_parameterCount == 0)
            m_parameterCount = 1;
        int &value = m_parameters[m_parameterCount - 1];
        value = value < 0 ? byte - '0' : std::min(value * 10 + (byte - '0'), parameterCeiling);
    } else if (byte == ';' || byte == ':') {
        if (m_parameterCount == 0)
            m_parameterCount = 1;
        m_hasSubparameter[m_parameterCount - 1] = byte == ':';
        if (m_parameterCount < maxParameters)
            ++m_parameterCount;
        else
            m_csiInvalid = true;
    } else if (byte >= '<' && byte <= '?') {
        if (m_parameterCount == 0 && m_leader == 0 && m_intermediate == 0)
            m_leader = static_cast<char>(byte);
        else
            m_csiInvalid = true;
    } else if (byte >= 0x20 && byte <= 0x2f) {
        if (m_intermediate == 0)
            m_intermediate = static_cast<char>(byte);
        else
            m_csiInvalid = true;
    } else if (byte >= 0x40 && byte <= 0x7e) {
        m_state = State::Ground;
        if (!m_csiInvalid)
            dispatchCsi(cursor, byte);
    } else if (byte == esc) {
        m_state = State::Escape;
    } else if (isStringAbort(byte) || byte >= 0x7f) {
        m_state = State::Ground;
    }
    // Other control characters inside a sequence are carried out by the parser and
    // leave the sequence open.
}

void SequenceScanner::beginString()
{
    m_state = State::String;
    m_stringLength = 0;
}

void SequenceScanner::stringByte(Cursor &cursor, unsigned char byte)
{
    if (byte == bel || isStringAbort(byte)) {
        m_held.append(cursor.data + cursor.run, cursor.next + 1 - cursor.run);
        cursor.sink.passThrough(m_held);
        m_held.clear();
        cursor.run = cursor.next + 1;
        m_state = State::Ground;
    } else if (byte == esc) {
        m_state = State::StringEscape;
    } else if (++m_stringLength > m_stringLimit) {
        // Nothing that long is a title or a notification: the string is dropped whole,
        // so the parser never sees a part of it.
        m_held.clear();
        cursor.run = cursor.next + 1;
        m_state = State::DiscardString;
    }
}

void SequenceScanner::stringEscapeByte(Cursor &cursor, unsigned char byte)
{
    m_held.append(cursor.data + cursor.run, cursor.next - cursor.run);
    cursor.run = cursor.next;
    if (byte == '\\') {
        m_held.append('\\');
        cursor.sink.passThrough(m_held);
        m_held.clear();
        cursor.run = cursor.next + 1;
        m_state = State::Ground;
        return;
    }
    // Another escape sequence cuts the string off; the parser drops it the same way.
    m_held.chop(1);
    cursor.sink.passThrough(m_held);
    m_held = QByteArray(1, static_cast<char>(esc));
    m_state = State::Escape;
    cursor.again = true;
}

void SequenceScanner::discardByte(Cursor &cursor, unsigned char byte)
{
    cursor.run = cursor.next + 1;
    if (m_state == State::DiscardStringEscape && byte != '\\') {
        m_held = QByteArray(1, static_cast<char>(esc));
        cursor.run = cursor.next;
        m_state = State::Escape;
        cursor.again = true;
        return;
    }
    if (m_state == State::DiscardStringEscape || byte == bel || isStringAbort(byte))
        m_state = State::Ground;
    else if (byte == esc)
        m_state = State::DiscardStringEscape;
}

void SequenceScanner::finishChunk(Cursor &cursor)
{
    switch (m_state) {
    case State::String:
    case State::StringEscape:
        m_held.append(cursor.data + cursor.run, cursor.size - cursor.run);
        break;
    case State::DiscardString:
    case State::DiscardStringEscape:
        break;
    case State::Escape:
        // The ESC that ended this write may open a string; keep it until the next.
        if (m_held.isEmpty()) {
            cursor.flush(cursor.size - 1);
            m_held = QByteArray(1, static_cast<char>(esc));
        }
        break;
    case State::Ground:
        holdIncompleteText(cursor);
        cursor.flush(cursor.size);
        break;
    default:
        cursor.flush(cursor.size);
        break;
    }
    cursor.run = cursor.size;
}

void SequenceScanner::resetCsi()
{
    m_leader = 0;
    m_intermediate = 0;
    m_csiInvalid = false;
    m_parameterCount = 0;
    m_parameters.fill(-1);
    m_hasSubparameter.fill(false);
}

int SequenceScanner::parameter(int index, int fallback) const
{
    if (index >= m_parameterCount || m_parameters[index] < 0)
        return fallback;
    return m_parameters[index];
}

void SequenceScanner::dispatchCsi(Cursor &cursor, unsigned char final)
{
    using Kind = ScannedSequence::Kind;
    const bool plain = m_leader == 0 && m_intermediate == 0;
    if (final == 'J' && plain && parameter(0, 0) == 3) {
        report(cursor, {Kind::ClearScrollback});
    } else if (final == 'u' && m_intermediate == 0) {
        if (m_leader == '>')
            report(cursor, {Kind::PushKeyboardFlags, parameter(0, 0)});
        else if (m_leader == '<')
            report(cursor, {Kind::PopKeyboardFlags, parameter(0, 1)});
        else if (m_leader == '=')
            report(cursor, {Kind::SetKeyboardFlags, parameter(0, 0), parameter(1, 1)});
        else if (m_leader == '?')
            report(cursor, {Kind::QueryKeyboardFlags});
    } else if ((final == 'h' || final == 'l') && m_leader == '?' && m_intermediate == 0) {
        for (int index = 0; index < m_parameterCount; ++index) {
            const int mode = parameter(index, 0);
            if (mode == 1 || mode == 2004)
                report(cursor, {Kind::PrivateMode, mode, final == 'h' ? 1 : 0});
        }
    } else if (final == 'm' && plain) {
        dispatchSgr(cursor);
    } else if (final == 'p' && m_leader == 0 && m_intermediate == '!') {
        m_dim = m_invisible = false;
        report(cursor, {Kind::SoftReset});
    }
}

void SequenceScanner::dispatchSgr(Cursor &cursor)
{
    bool dim = m_dim;
    bool invisible = m_invisible;
    if (m_parameterCount == 0)
        dim = invisible = false;
    for (int index = 0; index < m_parameterCount; ++index) {
        const int value = parameter(index, 0);
        if (value == 0)
            dim = invisible = false;
        else if (value == 2)
            dim = true;
        else if (value == 22)
            dim = false;
        else if (value == 8)
            invisible = true;
        else if (value == 28)
            invisible = false;
        else if ((value == 38 || value == 48 || value == 58) && !m_hasSubparameter[index])
            index += parameter(index + 1, 0) == 5 ? 2 : parameter(index + 1, 0) == 2 ? 4 : 0;
        // The parts of a colon-separated parameter are not parameters of their own.
        while (index < m_parameterCount - 1 && m_hasSubparameter[index])
            ++index;
    }
    if (dim == m_dim && invisible == m_invisible)
        return;
    m_dim = dim;
    m_invisible = invisible;
    report(cursor, {ScannedSequence::Kind::PenExtras, dim ? 1 : 0, invisible ? 1 : 0});
}

void SequenceScanner::report(Cursor &cursor, ScannedSequence sequence)
{
    cursor.flush(cursor.next + 1);
    cursor.sink.sequence(sequence);
}

} // namespace Terminal
