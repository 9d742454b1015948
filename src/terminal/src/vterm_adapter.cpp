#include "vterm_adapter.h"

#include <vterm.h>

#include <algorithm>

namespace Terminal {
namespace {

// No OSC string we act on is anywhere near this long. The library reports a length of
// SIZE_MAX for a string split between ESC and "\", so the length is checked before use.
constexpr size_t maxOscLength = 1024 * 1024;
// OSC numbers are small; a longer run of digits is capped rather than overflowing.
constexpr int maxOscCommand = 1'000'000;

Color toColor(const VTermColor &color)
{
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&color))
        return Color::indexed(color.indexed.idx);
    return Color::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

VTermColor toVtermColor(const QColor &color)
{
    VTermColor result;
    vterm_color_rgb(&result, static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                    static_cast<uint8_t>(color.blue()));
    return result;
}

CellRect toRect(VTermRect rect)
{
    return {rect.start_row, rect.end_row, rect.start_col, rect.end_col};
}

} // namespace

struct VtermAdapter::Private
{
    ParserListener &listener;
    VTerm *vt = nullptr;
    VTermState *state = nullptr;
    CellAttributes pen;

    static ParserListener &to(void *user) { return static_cast<Private *>(user)->listener; }
    static Private &self(void *user) { return *static_cast<Private *>(user); }

    static int putGlyph(VTermGlyphInfo *info, VTermPos pos, void *user)
    {
        char32_t codes[VTERM_MAX_CHARS_PER_CELL];
        int count = 0;
        while (count < VTERM_MAX_CHARS_PER_CELL && info->chars[count] != 0) {
            codes[count] = info->chars[count];
            ++count;
        }
        to(user).putGlyph(pos.row, pos.col, codes, count, info->width);
        return 1;
    }

    static int moveCursor(VTermPos pos, VTermPos, int, void *user)
    {
        to(user).moveCursor(pos.row, pos.col);
        return 1;
    }

    static int scrollRect(VTermRect rect, int downward, int rightward, void *user)
    {
        to(user).scrollRect(toRect(rect), downward, rightward);
        return 1;
    }

    static int moveRect(VTermRect destination, VTermRect source, void *user)
    {
        to(user).moveRect(toRect(destination), toRect(source));
        return 1;
    }

    static int erase(VTermRect rect, int, void *user)
    {
        to(user).erase(toRect(rect));
        return 1;
    }

    static int initPen(void *user)
    {
        self(user).pen = {};
        to(user).penChanged(self(user).pen);
        return 1;
    }

    static int setPenAttribute(VTermAttr attribute, VTermValue *value, void *user)
    {
        CellAttributes &pen = self(user).pen;
        switch (attribute) {
        case VTERM_ATTR_BOLD:
            pen.set(CellStyle::Bold, value->boolean);
            break;
        case VTERM_ATTR_UNDERLINE:
            pen.set(CellStyle::Underline, value->number == VTERM_UNDERLINE_SINGLE);
            pen.set(CellStyle::DoubleUnderline, value->number == VTERM_UNDERLINE_DOUBLE);
            pen.set(CellStyle::CurlyUnderline, value->number == VTERM_UNDERLINE_CURLY);
            break;
        case VTERM_ATTR_ITALIC:
            pen.set(CellStyle::Italic, value->boolean);
            break;
        case VTERM_ATTR_BLINK:
            pen.set(CellStyle::Blink, value->boolean);
            break;
        case VTERM_ATTR_REVERSE:
            pen.set(CellStyle::Reverse, value->boolean);
            break;
        case VTERM_ATTR_STRIKE:
            pen.set(CellStyle::Strike, value->boolean);
            break;
        case VTERM_ATTR_FOREGROUND:
            pen.foreground = toColor(value->color);
            break;
        case VTERM_ATTR_BACKGROUND:
            pen.background = toColor(value->color);
            break;
        default:
            return 1;
        }
        to(user).penChanged(pen);
        return 1;
    }

    static int setProperty(VTermProp property, VTermValue *value, void *user)
    {
        ParserListener &listener = to(user);
        switch (property) {
        case VTERM_PROP_CURSORVISIBLE:
            listener.modeChanged(ParserMode::CursorVisible, value->boolean);
            break;
        case VTERM_PROP_CURSORBLINK:
            listener.modeChanged(ParserMode::CursorBlinking, value->boolean);
            break;
        case VTERM_PROP_ALTSCREEN:
            listener.modeChanged(ParserMode::AlternateScreen, value->boolean);
            break;
        case VTERM_PROP_REVERSE:
            listener.modeChanged(ParserMode::ReverseVideo, value->boolean);
            break;
        case VTERM_PROP_CURSORSHAPE:
            listener.modeChanged(ParserMode::CursorShape, value->number);
            break;
        case VTERM_PROP_MOUSE:
            listener.modeChanged(ParserMode::MouseTracking, value->number);
            break;
        case VTERM_PROP_TITLE:
            listener.titleChanged(QString::fromUtf8(value->string ? value->string : ""));
            break;
        case VTERM_PROP_ICONNAME:
            listener.iconNameChanged(QString::fromUtf8(value->string ? value->string : ""));
            break;
        default:
            break;
        }
        return 1;
    }

    static int bell(void *user)
    {
        to(user).bell();
        return 1;
    }

    static int resize(int rows, int columns, VTermPos *delta, void *user)
    {
        delta->row += to(user).resized(rows, columns);
        return 1;
    }

    static int setLineInfo(int, const VTermLineInfo *, const VTermLineInfo *, void *) { return 1; }

    static int osc(const char *command, size_t length, void *user)
    {
        if (!command || length > maxOscLength)
            return 1;
        size_t position = 0;
        int number = 0;
        while (position < length && command[position] >= '0' && command[position] <= '9') {
            number = std::min(number * 10 + (command[position] - '0'), maxOscCommand);
            ++position;
        }
        if (position == 0 || (position < length && command[position] != ';'))
            return 1;
        const size_t payloadStart = position < length ? position + 1 : length;
        to(user).osc(number, QByteArrayView(command + payloadStart,
                                            static_cast<qsizetype>(length - payloadStart)));
        return 1;
    }

    static int ignoreCsi(const char *, const long[], int, const char *, char, void *) { return 1; }
    static int ignoreString(const char *, size_t, void *) { return 1; }

    static void output(const char *bytes, size_t length, void *user)
    {
        to(user).output(QByteArrayView(bytes, static_cast<qsizetype>(length)));
    }
};

VtermAdapter::VtermAdapter(int rows, int columns, ParserListener &listener)
    : d(std::make_unique<Private>(Private{listener, nullptr, nullptr, {}}))
{
    static const VTermStateCallbacks stateCallbacks = {
        Private::putGlyph, Private::moveCursor, Private::scrollRect,      Private::moveRect,
        Private::erase,    Private::initPen,    Private::setPenAttribute, Private::setProperty,
        Private::bell,     Private::resize,     Private::setLineInfo,
    };
    // Only strings reach us through the fallbacks: the CSI sequences the library does
    // not know are read by the sequence scanner before the library sees them.
    static const VTermParserCallbacks fallbacks = {
        nullptr, nullptr, nullptr, Private::ignoreCsi, Private::osc, Private::ignoreString, nullptr,
    };
    d->vt = vterm_new(std::max(rows, 1), std::max(columns, 1));
    vterm_set_utf8(d->vt, 1);
    vterm_output_set_callback(d->vt, Private::output, d.get());
    d->state = vterm_obtain_state(d->vt);
    vterm_state_set_callbacks(d->state, &stateCallbacks, d.get());
    vterm_state_set_unrecognised_fallbacks(d->state, &fallbacks, d.get());
    vterm_state_reset(d->state, 1);
}

VtermAdapter::~VtermAdapter()
{
    vterm_free(d->vt);
}

void VtermAdapter::write(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        vterm_input_write(d->vt, bytes.data(), static_cast<size_t>(bytes.size()));
}

void VtermAdapter::resize(int rows, int columns)
{
    vterm_set_size(d->vt, std::max(rows, 1), std::max(columns, 1));
}

void VtermAdapter::setColors(const QColor &foreground, const QColor &background,
                             const std::array<QColor, 16> &palette)
{
    const VTermColor vtermForeground = toVtermColor(foreground);
    const VTermColor vtermBackground = toVtermColor(background);
    vterm_state_set_default_colors(d->state, &vtermForeground, &vtermBackground);
    for (int index = 0; index < 16; ++index) {
        VTermColor entry = toVtermColor(palette[index]);
        vterm_state_set_palette_color(d->state, index, &entry);
    }
}

} // namespace Terminal
