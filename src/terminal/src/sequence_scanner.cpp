#include "terminal/sequence_scanner.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

namespace Terminal {
namespace {

constexpr unsigned char bel = 0x07;
constexpr unsigned char shiftOut = 0x0e;
constexpr unsigned char shiftIn = 0x0f;
constexpr unsigned char can = 0x18;
constexpr unsigned char sub = 0x1a;
constexpr unsigned char esc = 0x1b;
// Parameters beyond this are as good as infinite to every sequence read here.
constexpr int parameterCeiling = 1'000'000;
// No control sequence a program means is longer; the start of a longer one is passed
// on as it is rather than kept.
constexpr qsizetype heldSequenceLimit = 1024;
// The bytes that designate G0 to G3, after ESC.
constexpr std::array<char, 4> designators{'(', ')', '*', '+'};
// The sets the library knows how to designate: DEC line drawing, British, ASCII.
constexpr char lineDrawing = '0';
constexpr char ascii = 'B';
// Shorter runs of plain text cost more to hand to the sink than the sink saves.
constexpr qsizetype minimumPlainRun = 16;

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

// What the DEC line-drawing set shows for the bytes the library reads wrongly in it, as
// UTF-8: a blank where ASCII has "_" (the library leaves the underscore), and the plain
// less-than-or-equal and greater-than-or-equal signs for "y" and "z", where the library
// puts their slanted forms, which few fonts have. Empty for every other byte.
QByteArrayView lineDrawingFix(char byte)
{
    switch (byte) {
    case '_':
        return " ";
    case 'y':
        return "\xe2\x89\xa4"; // U+2264
    case 'z':
        return "\xe2\x89\xa5"; // U+2265
    default:
        return {};
    }
}

// A status request (DCS $ q, the terminator left off) for a setting other than the ones
// the library reports: SGR, the top and bottom and the left and right margins, the cursor
// style and the character protection. The library ignores the request without a setting.
bool isUnknownStatusRequest(QByteArrayView string)
{
    if (!string.startsWith("\x1bP"))
        return false;
    // Read as the library reads it: the control characters in a string are carried out
    // and left out of it, and it passes over deletes.
    QByteArray request;
    for (const char byte : string.sliced(2)) {
        if (static_cast<unsigned char>(byte) >= 0x20 && byte != '\x7f')
            request.append(byte);
    }
    static constexpr QByteArrayView prefix("$q");
    if (!request.startsWith(prefix) || request.size() == prefix.size())
        return false;
    static constexpr std::array<QByteArrayView, 5> known{"m", "r", "s", " q", "\"q"};
    return std::find(known.begin(), known.end(), request.sliced(prefix.size())) == known.end();
}

// The code of a whole UTF-8 sequence of `length` bytes (its continuations checked), or
// none where it is not well-formed: an overlong form, a surrogate, beyond U+10FFFF.
std::optional<char32_t> decodeWhole(const unsigned char *bytes, int length)
{
    static constexpr std::array<char32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
    static constexpr std::array<unsigned char, 5> leadBits{0, 0, 0x1f, 0x0f, 0x07};
    char32_t code = bytes[0] & leadBits[length];
    for (int index = 1; index < length; ++index)
        code = (code << 6) | (bytes[index] & 0x3f);
    if (code < smallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
        return std::nullopt;
    return code;
}

// The length of the UTF-8 character that starts at `position` (a byte of 0x80 or more)
// when it is whole before `end` and well-formed; 0 when `end` cuts off a start that was
// well-formed so far; -1 when it is malformed.
int characterLength(const unsigned char *bytes, qsizetype position, qsizetype end)
{
    const int length = sequenceLength(bytes[position]);
    qsizetype whole = 1;
    while (whole < length && position + whole < end && isContinuation(bytes[position + whole]))
        ++whole;
    if (length != 0 && whole == length && decodeWhole(bytes + position, length))
        return length;
    return length != 0 && position + whole == end ? 0 : -1;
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
    // Where the control sequence being read started in this chunk (its ESC), if it did.
    qsizetype csiStart = -1;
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
            const qsizetype reached = groundText(cursor, end);
            if (reached > end) {
                // A run of plain text went on across colour changes: scanning goes on
                // where the sink stopped taking it.
                cursor.next = reached;
                continue;
            }
            if (!found) {
                cursor.next = cursor.size;
                break;
            }
            cursor.next = end + 1;
            m_state = State::Escape;
            continue;
        }
        if (m_state == State::Csi) {
            // Colour changes are mostly numbers: they are read in a loop of their own.
            csiParameters(cursor);
            if (cursor.next == cursor.size)
                break;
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
            escapeIntermediateByte(cursor, byte);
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
        case State::DiscardCsi:
            discardCsiByte(cursor, byte);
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
    if (text.size() < wanted)
        m_plainTextUnsafe = true;
    Cursor cursor{text.data(), text.size(), sink};
    groundText(cursor, text.size());
    cursor.flush(text.size());
    return taken;
}

qsizetype SequenceScanner::groundText(Cursor &cursor, qsizetype end)
{
    // The shifts and, in DEC line drawing, the characters the library misreads are rare:
    // each is looked for in one search, and again only once it was passed, so that text
    // costs little and no input costs more than one pass.
    const auto find = [&cursor, end](qsizetype from, char byte) {
        const void *found = std::memchr(cursor.data + from, byte, end - from);
        return found ? static_cast<const char *>(found) - cursor.data : end;
    };
    const auto findMisread = [&cursor, end](qsizetype from) {
        const char *found = std::find_if(cursor.data + from, cursor.data + end,
                                         [](char byte) { return !lineDrawingFix(byte).isEmpty(); });
        return found - cursor.data;
    };
    qsizetype position = cursor.next;
    qsizetype shiftOutAt = find(position, static_cast<char>(shiftOut));
    qsizetype shiftInAt = find(position, static_cast<char>(shiftIn));
    qsizetype misreadAt = -1;
    while (true) {
        const bool drawing = m_sets.designations[m_sets.shiftedIn] == lineDrawing;
        if (drawing && misreadAt < position)
            misreadAt = findMisread(position);
        const qsizetype special = std::min({shiftOutAt, shiftInAt, drawing ? misreadAt : end});
        const qsizetype reached = plainText(cursor, position, special);
        if (special == end)
            return reached;
        if (const QByteArrayView fix = lineDrawingFix(cursor.data[special]); !fix.isEmpty()) {
            // Written on its own, so that the library reads the text after it in the
            // line-drawing set again.
            cursor.flush(special);
            cursor.sink.passThrough(fix);
            cursor.run = special + 1;
        } else {
            noteControl(static_cast<unsigned char>(cursor.data[special]));
        }
        position = special + 1;
        if (shiftOutAt < position)
            shiftOutAt = find(position, static_cast<char>(shiftOut));
        if (shiftInAt < position)
            shiftInAt = find(position, static_cast<char>(shiftIn));
    }
}

void SequenceScanner::noteControl(unsigned char byte)
{
    if (byte == shiftOut)
        m_sets.shiftedIn = 1;
    else if (byte == shiftIn)
        m_sets.shiftedIn = 0;
}

void SequenceScanner::correctWidths(Cursor &cursor, qsizetype position, qsizetype end)
{
    // Every character the corrections name lies beyond U+FFFF: it starts with F0.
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

// Offers the sink each long run of plain characters, in the place of the library, and
// passes the rest on as correctWidths would. Returns where the text scanned ends: `end`,
// or further on where a run that reached it went on across colour changes and the sink
// took it past `end`.
qsizetype SequenceScanner::plainText(Cursor &cursor, qsizetype position, qsizetype end)
{
    if (!m_plainWidths || m_plainTextUnsafe) {
        if (!m_plainTextUnsafe)
            noteMalformedText(cursor, position, end);
        if (m_corrections)
            correctWidths(cursor, position, end);
        return end;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(cursor.data);
    const bool offer = offersPlainText();
    while (position < end) {
        const qsizetype runEnd = plainRunEnd(bytes, position, end);
        if (offer && runEnd == end) {
            const qsizetype continued =
                offerEnd(bytes, position, continuedRunEnd(bytes, end, cursor.size), cursor.size);
            if (continued > end) {
                offerPlainRun(cursor, position, continued);
                return std::max(end, cursor.run);
            }
        }
        if (offer)
            offerPlainRun(cursor, position, offerEnd(bytes, position, runEnd, end));
        if (runEnd == end)
            return end;
        position = otherText(cursor, runEnd, end);
    }
    return end;
}

// Where plain text that reaches `end` ends when it goes on across the SGR sequences that
// follow it: each a whole one that leaves the scanner's state as it is, followed by more
// plain text in this write. `end` when none does.
qsizetype SequenceScanner::continuedRunEnd(const unsigned char *bytes, qsizetype end,
                                           qsizetype size)
{
    qsizetype reach = end;
    while (reach < size && bytes[reach] == esc) {
        const qsizetype sgrEnd = inertSgrEnd(bytes, reach, size);
        if (sgrEnd == 0)
            break;
        const qsizetype textEnd = plainRunEnd(bytes, sgrEnd, size);
        if (textEnd == sgrEnd)
            break;
        reach = textEnd;
    }
    return reach;
}

// The end of the SGR sequence whose ESC stands at `at`, whole before `size`, when the
// scanner would do nothing with it but pass it on: parameters alone, no style the library
// does not keep changed, nothing to correct. 0 for any other. It is read into the
// parameter fields, which no sequence uses between sequences.
qsizetype SequenceScanner::inertSgrEnd(const unsigned char *bytes, qsizetype at, qsizetype size)
{
    if (size - at < 3 || bytes[at + 1] != '[')
        return 0;
    resetCsi();
    // Read as readParameterByte reads, but with the number being read and the count in
    // locals: the fields would be read again after every byte.
    int separators = 0;
    int value = -1;
    qsizetype position = at + 2;
    for (; position < size; ++position) {
        const unsigned char byte = bytes[position];
        if (byte >= '0' && byte <= '9') {
            value = value < 0 ? byte - '0' : std::min(value * 10 + (byte - '0'), parameterCeiling);
            continue;
        }
        if (byte != ';' && byte != ':')
            break;
        if (separators + 1 == maxParameters)
            return 0;
        m_hasSubparameter[separators] = byte == ':';
        m_parameters[separators++] = value;
        value = -1;
    }
    if (position == size || bytes[position] != 'm')
        return 0;
    const bool any = position > at + 2;
    if (any)
        m_parameters[separators] = value;
    m_parameterCount = any ? separators + 1 : 0;
    const SgrEffect effect = sgrEffect();
    return !effect.corrected && effect.extras == m_penExtras ? position + 1 : 0;
}

// Where the offer of the run [position, runEnd) ends. The library reads text that starts
// with ASCII in one piece up to the first byte of another character, and starts a new
// piece there; a combining mark that starts a piece is joined to the character before it
// without adding its width, one inside a piece with it. So where a character of more
// than one byte (or DEL) follows the run, the text the library is left must not start
// with the ASCII the run ends with: the offer ends with the run's last character of more
// than one byte, or is not made.
qsizetype SequenceScanner::offerEnd(const unsigned char *bytes, qsizetype position,
                                    qsizetype runEnd, qsizetype end)
{
    if (runEnd == end || bytes[runEnd] < 0x7f)
        return runEnd;
    qsizetype last = runEnd;
    while (last > position && bytes[last - 1] < 0x80)
        --last;
    return last;
}

// Offers the run a row at a time. The library puts the first character of each offer
// itself: a wrap it owes the text before (the cursor waiting after the last column) is its
// to make; and where the sink took nothing, as when that character filled the row, the
// next one is tried before giving up.
void SequenceScanner::offerPlainRun(Cursor &cursor, qsizetype position, qsizetype end)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(cursor.data);
    int misses = 0;
    while (end - position >= minimumPlainRun && misses < 2) {
        // Where the sink stopped before a colour change, the library reads it with the
        // character after it.
        qsizetype first = position;
        while (bytes[first] == esc)
            first = static_cast<const char *>(std::memchr(bytes + first, 'm', end - first)) -
                    cursor.data + 1;
        const qsizetype firstEnd = first + std::max(1, sequenceLength(bytes[first]));
        cursor.flush(firstEnd);
        const qsizetype taken =
            cursor.sink.putPlainText(QByteArrayView(cursor.data + first, firstEnd - first),
                                     QByteArrayView(cursor.data + firstEnd, end - firstEnd));
        cursor.run = firstEnd + taken;
        misses = taken == 0 ? misses + 1 : 0;
        position = cursor.run;
    }
}

bool SequenceScanner::offersPlainText() const
{
    return !m_insertMode && m_sets.designations[m_sets.shiftedIn] == ascii;
}

// Where the run of plain characters from `position` ends.
qsizetype SequenceScanner::plainRunEnd(const unsigned char *bytes, qsizetype position,
                                       qsizetype end) const
{
    const std::uint8_t *const widths = m_plainWidths;
    while (position < end) {
        const unsigned char lead = bytes[position];
        if (lead < 0x80) {
            if (widths[lead] == 0)
                return position;
            ++position;
            continue;
        }
        // Decoded here rather than by decodeWhole: East Asian text is mostly characters
        // of three bytes, and this is read for every one of them; their lead and both
        // continuations are checked at once where four bytes can be read. No character
        // of two bytes is overlong after the leads that sequenceLength refuses; those of
        // three bytes below U+0800 are, and surrogates have no width.
        if (std::endian::native == std::endian::little && end - position >= 4) {
            std::uint32_t four = 0;
            std::memcpy(&four, bytes + position, sizeof four);
            if ((four & 0x00c0c0f0) == 0x008080e0) {
                const char32_t code =
                    ((four & 0x0f) << 12) | ((four >> 2) & 0xfc0) | ((four >> 16) & 0x3f);
                if (code < 0x800 || widths[code] == 0)
                    return position;
                position += 3;
                continue;
            }
        }
        const int length = sequenceLength(lead);
        if (length < 2 || length > 3 || end - position < length ||
            !isContinuation(bytes[position + 1]))
            return position;
        char32_t code = char32_t(bytes[position + 1] & 0x3f);
        if (length == 2) {
            code |= char32_t(lead & 0x1f) << 6;
        } else {
            if (!isContinuation(bytes[position + 2]))
                return position;
            code =
                (char32_t(lead & 0x0f) << 12) | (code << 6) | char32_t(bytes[position + 2] & 0x3f);
            if (code < 0x800)
                return position;
        }
        if (widths[code] == 0)
            return position;
        position += length;
    }
    return position;
}

// Passes over the control or character at `position`, which is not plain, and returns
// where the next one starts. Malformed UTF-8 ends the offers: the rest goes as it would
// without them.
qsizetype SequenceScanner::otherText(Cursor &cursor, qsizetype position, qsizetype end)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(cursor.data);
    if (bytes[position] < 0x80)
        return position + 1;
    const int length = characterLength(bytes, position, end);
    if (length > 0) {
        if (length == 4 && m_corrections)
            correctWidths(cursor, position, position + 4);
        return position + length;
    }
    // The start of a character cut off by the end of the write waits for its rest.
    if (length == 0 && end == cursor.size)
        return end;
    m_plainTextUnsafe = true;
    if (m_corrections)
        correctWidths(cursor, position, end);
    return end;
}

// Malformed UTF-8 ends the offers also while there are none: the widths may come later,
// and the library's decoders may still hold half a character then.
void SequenceScanner::noteMalformedText(const Cursor &cursor, qsizetype position, qsizetype end)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(cursor.data);
    for (; position < end; ++position) {
        if (bytes[position] < 0x80)
            continue;
        const int length = characterLength(bytes, position, end);
        if (length <= 0) {
            // As in otherText, the start of a character cut off by the end of the write
            // waits for its rest.
            m_plainTextUnsafe = length < 0 || end != cursor.size;
            return;
        }
        position += length - 1;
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
    // The library passes over a byte past ASCII, and carries out a control character,
    // inside the sequence, and reads the next byte as the sequence's final one, where the
    // scanner would read it as text: a "P" there would start a string behind the scanner's
    // back (a status request read that way ends the whole application). The sequence is
    // cancelled there instead; the control still acts.
    if (byte >= 0x7f) {
        cancelEscape(cursor, CancelledByte::Dropped);
        return;
    }
    if (byte < 0x20 && byte != esc && !isStringAbort(byte)) {
        cancelEscape(cursor, CancelledByte::Kept);
        noteControl(byte);
        return;
    }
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
    if (byte == '_' || byte == '^' || byte == 'X') {
        // An application command, privacy message or other string: the library knows none
        // of them and would show what they hold as text (an image a program sends, or its
        // question whether images are understood). They are dropped whole.
        if (!escapeWasHeld)
            cursor.flush(cursor.next - 1);
        m_held.clear();
        cursor.run = cursor.next + 1;
        m_state = State::DiscardString;
        return;
    }
    if (byte == '[') {
        resetCsi();
        m_state = State::Csi;
        if (escapeWasHeld) {
            m_heldCsi = std::exchange(m_held, {}) + '[';
            cursor.run = cursor.next + 1;
        } else {
            cursor.csiStart = cursor.next - 1;
        }
        return;
    }
    if (escapeWasHeld) {
        cursor.sink.passThrough(m_held);
        m_held.clear();
    }
    m_state = State::Ground;
    switch (byte) {
    case 'c':
        m_penExtras = 0;
        m_insertMode = false;
        m_sets = {};
        m_saved = {};
        m_keepScreenOnColumnMode = false;
        report(cursor, {ScannedSequence::Kind::FullReset});
        break;
    case '7':
        m_saved = {m_sets, m_penExtras};
        break;
    case '8':
        restoreCursor(cursor);
        break;
    case '=':
    case '>':
        report(cursor, {ScannedSequence::Kind::KeypadMode, byte == '=' ? 1 : 0});
        break;
    case 'n':
    case 'o':
        m_sets.shiftedIn = byte == 'n' ? 2 : 3;
        break;
    case 'N':
    case 'O':
        // A single shift: the next character comes from G2 or G3.
        m_plainTextUnsafe = true;
        break;
    case esc:
        m_state = State::Escape;
        break;
    default:
        if (byte >= 0x20 && byte <= 0x2f) {
            m_escapeIntermediate = static_cast<char>(byte);
            m_state = State::EscapeIntermediate;
        } else {
            noteControl(byte);
        }
        break;
    }
}

void SequenceScanner::escapeIntermediateByte(Cursor &cursor, unsigned char byte)
{
    if (byte == esc) {
        m_state = State::Escape;
    } else if (byte == '[' || byte == ']' || byte == 'P' || byte >= 0x7f) {
        // Other terminals ignore such a sequence. The library starts a control sequence
        // or a string here, as if the intermediates were not there, or passes over a byte
        // past ASCII and reads the next as the final one, behind the scanner's back.
        cancelEscape(cursor, CancelledByte::Dropped);
    } else if (byte >= 0x30 || isStringAbort(byte)) {
        m_state = State::Ground;
        const auto set = std::find(designators.begin(), designators.end(), m_escapeIntermediate);
        const bool known = byte == lineDrawing || byte == 'A' || byte == 'B';
        if (set != designators.end() && known)
            m_sets.designations[set - designators.begin()] = static_cast<char>(byte);
        // DECDHL and DECDWL: a row of double-width characters, half as many columns.
        if (m_escapeIntermediate == '#' && (byte == '3' || byte == '4' || byte == '6'))
            m_plainTextUnsafe = true;
        if (m_escapeIntermediate == '#' && byte == '8')
            report(cursor, {ScannedSequence::Kind::ScreenAlignment});
    } else if (byte >= 0x20) {
        m_escapeIntermediate = 0;
    } else {
        // The library carries out a control character inside the sequence.
        noteControl(byte);
    }
}

// Cancels the escape sequence under way in the library before the byte at hand, which
// goes nowhere or on as a control: both then read what follows as text.
void SequenceScanner::cancelEscape(Cursor &cursor, CancelledByte byte)
{
    cursor.flush(cursor.next);
    cursor.sink.passThrough("\x18");
    cursor.run = byte == CancelledByte::Kept ? cursor.next : cursor.next + 1;
    // An escape held from the last write never reached the library.
    m_held.clear();
    m_state = State::Ground;
}

void SequenceScanner::restoreCursor(Cursor &cursor)
{
    // The library puts back the cursor and its pen, but not the character sets: they are
    // designated and shifted in again right after, as they were saved.
    cursor.flush(cursor.next + 1);
    QByteArray restore;
    for (std::size_t set = 0; set < designators.size(); ++set) {
        const char saved = m_saved.sets.designations[set];
        if (saved != m_sets.designations[set])
            restore += QByteArray(1, static_cast<char>(esc)) + designators[set] + saved;
    }
    if (m_saved.sets.shiftedIn != m_sets.shiftedIn) {
        static constexpr std::array<const char *, 4> shifts{"\x0f", "\x0e", "\x1bn", "\x1bo"};
        restore += shifts[m_saved.sets.shiftedIn];
    }
    if (!restore.isEmpty())
        cursor.sink.passThrough(restore);
    m_sets = m_saved.sets;
    if (m_saved.penExtras != m_penExtras) {
        m_penExtras = m_saved.penExtras;
        cursor.sink.sequence({ScannedSequence::Kind::PenExtras, m_penExtras});
    }
}

void SequenceScanner::csiParameters(Cursor &cursor)
{
    for (; cursor.next < cursor.size; ++cursor.next) {
        const ParameterByte read =
            readParameterByte(static_cast<unsigned char>(cursor.data[cursor.next]));
        if (read == ParameterByte::Other)
            return;
        if (read == ParameterByte::TooMany) {
            tooManyParameters(cursor);
            ++cursor.next;
            return;
        }
    }
}

// Adds a digit or a separator to the parameters of the control sequence being read.
SequenceScanner::ParameterByte SequenceScanner::readParameterByte(unsigned char byte)
{
    if (byte >= '0' && byte <= '9') {
        if (m_parameterCount == 0)
            m_parameterCount = 1;
        int &value = m_parameters[m_parameterCount - 1];
        value = value < 0 ? byte - '0' : std::min(value * 10 + (byte - '0'), parameterCeiling);
        return ParameterByte::Read;
    }
    if (byte != ';' && byte != ':')
        return ParameterByte::Other;
    if (m_parameterCount == 0)
        m_parameterCount = 1;
    if (m_parameterCount == maxParameters)
        return ParameterByte::TooMany;
    m_hasSubparameter[m_parameterCount - 1] = byte == ':';
    ++m_parameterCount;
    return ParameterByte::Read;
}

// The parsing library keeps as many parameters as we do, and writes past the end of its
// own list when given more (a program's output would end the whole application): the
// sequence ends for it before the separator that is one too many, cancelled with CAN,
// and the rest of the sequence is dropped.
void SequenceScanner::tooManyParameters(Cursor &cursor)
{
    passThroughTo(cursor, cursor.next);
    cursor.sink.passThrough("\x18");
    cursor.run = cursor.next + 1;
    m_state = State::DiscardCsi;
}

void SequenceScanner::discardCsiByte(Cursor &cursor, unsigned char byte)
{
    if (byte == esc) {
        // A new sequence begins, as in text.
        cursor.run = cursor.next;
        m_state = State::Escape;
        return;
    }
    cursor.run = cursor.next + 1;
    if ((byte >= 0x40 && byte <= 0x7e) || isStringAbort(byte))
        m_state = State::Ground;
}

// A byte of a control sequence other than its digits and separators, which
// csiParameters has read before it.
void SequenceScanner::csiByte(Cursor &cursor, unsigned char byte)
{
    if (byte >= '<' && byte <= '?') {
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
        if (!m_heldCsi.isEmpty())
            releaseCsi(cursor, cursor.next + 1);
    } else if (byte == esc) {
        releaseCsi(cursor, cursor.next);
        m_state = State::Escape;
    } else if (isStringAbort(byte) || byte >= 0x7f) {
        releaseCsi(cursor, cursor.next + 1);
        m_state = State::Ground;
    } else {
        // Other control characters inside a sequence are carried out by the parser and
        // leave the sequence open.
        noteControl(byte);
        m_csiControls.append(static_cast<char>(byte));
    }
}

void SequenceScanner::holdCsi(Cursor &cursor)
{
    if (m_csiPassed) {
        cursor.flush(cursor.size);
        return;
    }
    if (m_heldCsi.isEmpty()) {
        Q_ASSERT(cursor.csiStart >= 0);
        cursor.flush(cursor.csiStart);
    }
    m_heldCsi.append(cursor.data + cursor.run, cursor.size - cursor.run);
    cursor.run = cursor.size;
    if (m_heldCsi.size() > heldSequenceLimit) {
        cursor.sink.passThrough(m_heldCsi);
        m_heldCsi.clear();
        m_csiPassed = true;
    }
}

void SequenceScanner::releaseCsi(Cursor &cursor, qsizetype end)
{
    if (m_heldCsi.isEmpty())
        return;
    m_heldCsi.append(cursor.data + cursor.run, end - cursor.run);
    cursor.sink.passThrough(m_heldCsi);
    m_heldCsi.clear();
    cursor.run = end;
}

void SequenceScanner::passThroughTo(Cursor &cursor, qsizetype end)
{
    releaseCsi(cursor, end);
    cursor.flush(end);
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
        handOverString(cursor, 1, byte == bel);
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
    } else if (byte < 0x20) {
        // The library carries out a shift inside a string too.
        noteControl(byte);
    }
}

void SequenceScanner::stringEscapeByte(Cursor &cursor, unsigned char byte)
{
    m_held.append(cursor.data + cursor.run, cursor.next - cursor.run);
    cursor.run = cursor.next;
    if (byte == '\\') {
        m_held.append('\\');
        handOverString(cursor, 2, true);
        cursor.run = cursor.next + 1;
        m_state = State::Ground;
        return;
    }
    // Another escape sequence cuts the string off; the parser drops it the same way. Its
    // escape is held here and may never reach the parser (when the string it starts is
    // dropped whole): the parser is told at once that the string ended.
    m_held.chop(1);
    handOverString(cursor, 0, false);
    cursor.sink.passThrough("\x18");
    m_held = QByteArray(1, static_cast<char>(esc));
    m_state = State::Escape;
    cursor.again = true;
}

// Hands the finished string in m_held to the parser, save an unknown status request,
// which is reported when it was ended properly and dropped when it was cut off.
void SequenceScanner::handOverString(Cursor &cursor, qsizetype terminatorLength, bool terminated)
{
    if (!isUnknownStatusRequest(QByteArrayView(m_held).chopped(terminatorLength)))
        cursor.sink.passThrough(m_held);
    else if (terminated)
        cursor.sink.sequence({ScannedSequence::Kind::UnknownStatusRequest});
    m_held.clear();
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
    case State::Csi:
        holdCsi(cursor);
        break;
    default:
        cursor.flush(cursor.size);
        break;
    }
    cursor.run = cursor.size;
}

void SequenceScanner::resetCsi()
{
    m_csiPassed = false;
    if (!m_csiControls.isEmpty())
        m_csiControls.clear();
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
            if (mode == 1 || mode == 1004 || mode == 1035 || mode == 2004)
                report(cursor, {Kind::PrivateMode, mode, final == 'h' ? 1 : 0});
            else if (mode == 3)
                changeColumnMode(cursor);
            else if (mode == 95)
                m_keepScreenOnColumnMode = final == 'h';
            else if ((mode == 6 || mode == 69) && final == 'h')
                m_plainTextUnsafe = true; // DECOM, DECLRMM
        }
    } else if ((final == 'h' || final == 'l') && plain) {
        for (int index = 0; index < m_parameterCount; ++index)
            if (parameter(index, 0) == 4)
                m_insertMode = final == 'h';
    } else if (final == 'm' && plain) {
        dispatchSgr(cursor);
    } else if (final == 'b' && plain) {
        checkRepeat(cursor);
    } else if (final == 'p' && m_leader == 0 && m_intermediate == '!') {
        m_penExtras = 0;
        m_insertMode = false;
        report(cursor, {Kind::SoftReset});
    }
}

// The parser reads everything before the final byte first, so that the sink can tell
// what it put last; without a width to repeat, CAN cancels the sequence instead.
void SequenceScanner::checkRepeat(Cursor &cursor)
{
    passThroughTo(cursor, cursor.next);
    if (cursor.sink.canRepeat())
        return;
    cursor.sink.passThrough("\x18");
    cursor.run = cursor.next + 1;
}

void SequenceScanner::changeColumnMode(Cursor &cursor)
{
    // The width stays what the window gives, but a program that switches between 80 and
    // 132 columns expects the rest of the switch: it draws on a clean screen from the
    // top left corner, without the margins of what came before. "CSI s" without
    // parameters is DECSLRM, resetting the left and right margins, to the versions of
    // the library that keep such margins; the others ignore it.
    passThroughTo(cursor, cursor.next + 1);
    cursor.sink.passThrough(m_keepScreenOnColumnMode ? QByteArrayView("\x1b[r\x1b[s\x1b[H")
                                                     : QByteArrayView("\x1b[r\x1b[s\x1b[2J\x1b[H"));
}

void SequenceScanner::dispatchSgr(Cursor &cursor)
{
    const auto [extras, corrected] = sgrEffect();
    if (corrected && !m_csiPassed) {
        // The library gets the sequence as it would read it right: what came before
        // the sequence goes ahead of it, the sequence itself is replaced.
        if (m_heldCsi.isEmpty())
            cursor.flush(cursor.csiStart);
        m_heldCsi.clear();
        cursor.run = cursor.next + 1;
        const QByteArray replacement = m_csiControls + sgrForParser();
        if (!replacement.isEmpty())
            cursor.sink.passThrough(replacement);
    }
    if (extras == m_penExtras)
        return;
    m_penExtras = extras;
    report(cursor, {ScannedSequence::Kind::PenExtras, extras});
}

// What the SGR sequence read leaves of the styles the library does not keep, and whether
// the library must be given it corrected.
SequenceScanner::SgrEffect SequenceScanner::sgrEffect() const
{
    int extras = m_parameterCount == 0 ? 0 : m_penExtras;
    bool corrected = false;
    for (int index = 0; index < m_parameterCount;) {
        const int end = sgrGroupEnd(index);
        const auto turn = [&extras](CellStyle style, bool on) {
            extras = on ? extras | int(style) : extras & ~int(style);
        };
        switch (parameter(index, 0)) {
        case 0:
            extras = 0;
            break;
        case 2:
        case 22:
            turn(CellStyle::Dim, parameter(index, 0) == 2);
            break;
        case 8:
        case 28:
            turn(CellStyle::Invisible, parameter(index, 0) == 8);
            break;
        case 53:
        case 55:
            turn(CellStyle::Overline, parameter(index, 0) == 53);
            break;
        case 58:
            corrected = true;
            break;
        default:
            corrected = corrected || isColourSpaceGroup(index, end);
            break;
        }
        index = end;
    }
    return {extras, corrected};
}

// The index after the parameters that belong to the one at `index`: its colon-joined
// parts, or the semicolon-separated parts of a colour (38;5;n, 38;2;r;g;b).
int SequenceScanner::sgrGroupEnd(int index) const
{
    int last = index;
    while (last < m_parameterCount - 1 && m_hasSubparameter[last])
        ++last;
    const int value = parameter(index, 0);
    if (last == index && (value == 38 || value == 48 || value == 58)) {
        const int kind = parameter(index + 1, 0);
        last += kind == 5 ? 2 : kind == 2 ? 4 : 0;
    }
    return std::min(last + 1, m_parameterCount);
}

// A colon-joined true colour with its colour-space field: 38:2:cs:r:g:b, cs often empty.
bool SequenceScanner::isColourSpaceGroup(int index, int end) const
{
    const int value = parameter(index, 0);
    return (value == 38 || value == 48) && m_hasSubparameter[index] && end - index >= 6 &&
           parameter(index + 1, 0) == 2;
}

// The SGR sequence as the library reads it right: true colours without the colour-space
// field, and no underline colour, which is not kept. Empty when nothing is left.
QByteArray SequenceScanner::sgrForParser() const
{
    QByteArray parameters;
    bool first = true;
    for (int index = 0; index < m_parameterCount;) {
        const int end = sgrGroupEnd(index);
        if (parameter(index, 0) != 58) {
            if (!first)
                parameters += ';';
            first = false;
            const bool dropColourSpace = isColourSpaceGroup(index, end);
            for (int part = index; part < end; ++part) {
                if (dropColourSpace && part == index + 2)
                    continue;
                if (part > index)
                    parameters += m_hasSubparameter[part - 1] ? ':' : ';';
                if (m_parameters[part] >= 0)
                    parameters += QByteArray::number(m_parameters[part]);
            }
        }
        index = end;
    }
    if (first)
        return {};
    return QByteArrayLiteral("\x1b[") + parameters + 'm';
}

void SequenceScanner::report(Cursor &cursor, ScannedSequence sequence)
{
    passThroughTo(cursor, cursor.next + 1);
    cursor.sink.sequence(sequence);
}

} // namespace Terminal
