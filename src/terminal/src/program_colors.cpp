/*
 * Keeps the colours a program sets through OSC commands 4, 10 and 11, and clears them through 104,
 * 110 and 111, as overrides laid over a theme. apply splits one command's payload on semicolons,
 * stores what changes, builds the answer to each "?" query as X colour text ending with the
 * caller's terminator, and reports whether a stored colour changed. over returns the theme with
 * the overrides laid on, and clear drops all of them. Colour specs are read in the forms
 * rgb:r/g/b, #hex and plain letter names.
 */
#include "terminal/program_colors.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace Terminal {
namespace {

constexpr int paletteCommand = 4;
constexpr int foregroundCommand = 10;
constexpr int backgroundCommand = 11;
constexpr int resetPaletteCommand = 104;
constexpr int resetForegroundCommand = 110;
constexpr int resetBackgroundCommand = 111;
constexpr int paletteSize = 256;

std::optional<unsigned> hexNumber(QByteArrayView digits)
{
    // Accepts one to four hex digits: "ff" gives 255, while "+f" and " f" fail the digit check
    // below.
    if (digits.isEmpty() || digits.size() > 4)
        return std::nullopt;
    bool ok = false;
    const unsigned value = QByteArrayView(digits).toUInt(&ok, 16);
    // toUInt would take a sign or spaces as well.
    const bool hexOnly = std::all_of(digits.begin(), digits.end(), [](char digit) {
        return (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f') ||
               (digit >= 'A' && digit <= 'F');
    });
    if (!ok || !hexOnly)
        return std::nullopt;
    return value;
}

// rgb:r/g/b: each part scaled from its own number of digits to 8 bits.
std::optional<QColor> parseRgbForm(QByteArrayView parts)
{
    const QList<QByteArray> channels = parts.toByteArray().split('/');
    if (channels.size() != 3)
        return std::nullopt;
    int values[3];
    for (int index = 0; index < 3; ++index) {
        const std::optional<unsigned> value = hexNumber(channels.at(index));
        if (!value)
            return std::nullopt;
        // Each channel's own digit count sets its range: one digit has maximum 15, four digits
        // 65535.
        const unsigned maximum = (1u << (4 * channels.at(index).size())) - 1;
        // Scales to 0 to 255 with rounding: "8" gives (2040 + 7) / 15 = 136, and "ffff" gives 255.
        values[index] = static_cast<int>((*value * 255 + maximum / 2) / maximum);
    }
    return QColor(values[0], values[1], values[2]);
}

// #rgb, #rrggbb, #rrrgggbbb, #rrrrggggbbbb: the digits are the high bits.
std::optional<QColor> parseHashForm(QByteArrayView digits)
{
    // The digits split into three equal widths of one to four each, so #rgb up to #rrrrggggbbbb
    // are taken.
    if (digits.isEmpty() || digits.size() % 3 != 0 || digits.size() > 12)
        return std::nullopt;
    const qsizetype width = digits.size() / 3;
    int values[3];
    for (int index = 0; index < 3; ++index) {
        const std::optional<unsigned> value = hexNumber(digits.sliced(index * width, width));
        if (!value)
            return std::nullopt;
        const int bits = static_cast<int>(4 * width);
        // The leading digits are the high bits, and short forms are shifted up with no fill:
        // "#f00" gives red 240, and the width-3 "123" gives 0x123 >> 4 = 0x12.
        values[index] = static_cast<int>(bits >= 8 ? *value >> (bits - 8) : *value << (8 - bits));
    }
    return QColor(values[0], values[1], values[2]);
}

std::optional<int> paletteIndex(QByteArrayView text)
{
    // Decimal only, one to three digits, and below 256: "255" passes, while "256" and "-1" fail.
    if (text.isEmpty() || text.size() > 3)
        return std::nullopt;
    int index = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        index = index * 10 + (digit - '0');
    }
    return index < paletteSize ? std::optional(index) : std::nullopt;
}

QByteArray answer(const QByteArray &prefix, const QColor &color, QByteArrayView terminator)
{
    // Builds ESC ] then the prefix, then the colour as rgb:rrrr/gggg/bbbb, then whatever
    // terminator the query came with.
    return QByteArrayLiteral("\x1b]") + prefix + xColorText(color) + terminator.toByteArray();
}

bool assign(std::optional<QColor> &slot, const QColor &color)
{
    // An unset slot compares unequal to any colour, so a first assignment counts as a change.
    const bool changed = slot != color;
    slot = color;
    return changed;
}

} // namespace

bool ProgramColors::handles(int command)
{
    switch (command) {
    case paletteCommand:
    case foregroundCommand:
    case backgroundCommand:
    case resetPaletteCommand:
    case resetForegroundCommand:
    case resetBackgroundCommand:
        return true;
    default:
        return false;
    }
}

ProgramColors::Outcome ProgramColors::apply(int command, QByteArrayView payload,
                                            const TerminalColors &theme, QByteArrayView terminator)
{
    Outcome outcome;
    const QList<QByteArray> fields =
        payload.isEmpty() ? QList<QByteArray>() : payload.toByteArray().split(';');
    switch (command) {
    case paletteCommand:
        // Fields are read in index/spec pairs and a trailing lone field is ignored: "1;?;2;#fff;9"
        // answers for 1, sets 2 and drops 9. A bad index skips only its own pair.
        for (qsizetype field = 0; field + 1 < fields.size(); field += 2) {
            const std::optional<int> index = paletteIndex(fields.at(field));
            if (!index)
                continue;
            const QByteArray &spec = fields.at(field + 1);
            if (spec == "?") {
                const auto set = m_palette.find(*index);
                // The answer repeats the index text exactly as received, so "007" is echoed as
                // "4;007;"; it holds the override if one is set, else the theme's entry.
                outcome.answer += answer(
                    "4;" + fields.at(field) + ';',
                    set != m_palette.end() ? set->second : theme.palette[*index], terminator);
            } else if (const std::optional<QColor> color = parseXColor(spec)) {
                const auto entry = m_palette.find(*index);
                const bool same = entry != m_palette.end() && entry->second == *color;
                // An unparseable spec leaves the entry as it was; a parsed one counts as a change
                // only when it is new or differs.
                m_palette[*index] = *color;
                outcome.changed = outcome.changed || !same;
            }
        }
        break;
    case foregroundCommand:
    case backgroundCommand:
        // Each further field is the next of the dynamic colours; the text and the
        // background are the ones kept.
        for (qsizetype field = 0; field < fields.size() && command + field <= backgroundCommand;
             ++field) {
            const bool isForeground = command + field == foregroundCommand;
            std::optional<QColor> &slot = isForeground ? m_foreground : m_background;
            if (fields.at(field) == "?") {
                const QColor &themed = isForeground ? theme.foreground : theme.background;
                outcome.answer += answer(QByteArray::number(command + field) + ';',
                                         slot.value_or(themed), terminator);
            } else if (const std::optional<QColor> color = parseXColor(fields.at(field))) {
                // assign sits before the || so it runs even when an earlier field has already
                // marked a change.
                outcome.changed = assign(slot, *color) || outcome.changed;
            }
        }
        break;
    case resetPaletteCommand:
        // An empty payload resets the whole palette; with fields, only the listed valid indices
        // are erased.
        if (fields.isEmpty()) {
            outcome.changed = !m_palette.empty();
            m_palette.clear();
        }
        for (const QByteArray &field : fields) {
            if (const std::optional<int> index = paletteIndex(field))
                outcome.changed = m_palette.erase(*index) > 0 || outcome.changed;
        }
        break;
    case resetForegroundCommand:
        // Reports a change only when an override was set.
        outcome.changed = std::exchange(m_foreground, std::nullopt).has_value();
        break;
    case resetBackgroundCommand:
        outcome.changed = std::exchange(m_background, std::nullopt).has_value();
        break;
    default:
        break;
    }
    return outcome;
}

TerminalColors ProgramColors::over(const TerminalColors &theme) const
{
    TerminalColors colors = theme;
    if (m_foreground)
        colors.foreground = *m_foreground;
    if (m_background)
        colors.background = *m_background;
    // Only overridden entries replace the theme's palette; the rest pass through unchanged.
    for (const auto &[index, color] : m_palette)
        colors.palette[index] = color;
    return colors;
}

void ProgramColors::clear()
{
    m_foreground.reset();
    m_background.reset();
    m_palette.clear();
}

std::optional<QColor> parseXColor(QByteArrayView text)
{
    // Forms are told apart by their prefix; anything else must be letters only before QColor reads
    // it as a name.
    if (text.startsWith("rgb:"))
        return parseRgbForm(text.sliced(4));
    if (text.startsWith('#'))
        return parseHashForm(text.sliced(1));
    for (const char character : text) {
        const bool letter =
            (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
        if (!letter)
            return std::nullopt;
    }
    const QColor named = QColor::fromString(QLatin1StringView(text));
    // A name that parses but is not fully opaque, such as "transparent", is refused.
    if (!named.isValid() || named.alpha() != 255)
        return std::nullopt;
    return named;
}

QByteArray xColorText(const QColor &color)
{
    const auto part = [](int channel) {
        // Multiplying by 257 widens 8 bits to 16: 255 gives "ffff", and 1 gives 0x101, padded to
        // "0101".
        return QByteArray::number(channel * 257, 16).rightJustified(4, '0');
    };
    return "rgb:" + part(color.red()) + '/' + part(color.green()) + '/' + part(color.blue());
}

} // namespace Terminal
