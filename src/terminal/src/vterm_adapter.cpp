#include "vterm_adapter.h"

#include "platform/loaded_library.h"

#include <vterm.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cwchar>
#include <future>
#include <locale.h>
#include <mutex>
#include <optional>
#include <string>

namespace Terminal {

// The parsing library is loaded with the first terminal rather than linked: a start
// that shows none, or shows its first folder before making one, does not load it.
#define VEL_VTERM_FUNCTIONS(X)                                                                     \
    X(vterm_new)                                                                                   \
    X(vterm_free)                                                                                  \
    X(vterm_set_size)                                                                              \
    X(vterm_set_utf8)                                                                              \
    X(vterm_input_write)                                                                           \
    X(vterm_output_set_callback)                                                                   \
    X(vterm_obtain_state)                                                                          \
    X(vterm_state_reset)                                                                           \
    X(vterm_state_set_callbacks)                                                                   \
    X(vterm_state_set_unrecognised_fallbacks)                                                      \
    X(vterm_state_set_default_colors)                                                              \
    X(vterm_state_set_palette_color)

// Outside the unnamed namespace: the adapter's private part, which has linkage, holds a
// pointer to it.
struct VtermFunctions
{
    VEL_VTERM_FUNCTIONS(VEL_FUNCTION_MEMBER)
};

namespace {

// Null when the library or one of its functions is missing: terminals then show nothing.
const VtermFunctions *vtermLibrary()
{
    static const std::optional<VtermFunctions> loaded = []() -> std::optional<VtermFunctions> {
        QLibrary library(QStringLiteral("vterm"), 0);
        VtermFunctions functions;
        if (!VEL_RESOLVE_FUNCTIONS(VEL_VTERM_FUNCTIONS, library, functions)) {
            qWarning("The terminal parsing library (libvterm) could not be loaded.");
            return std::nullopt;
        }
        return functions;
    }();
    return loaded ? &*loaded : nullptr;
}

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
    VTermColor result; // the header's own inline function, not one of the library's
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
    const VtermFunctions *lib = nullptr; // null without the library, and then so is vt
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
        const CursorShift shift = to(user).resized(rows, columns);
        delta->row += shift.rows;
        delta->col += shift.columns;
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
    : d(std::make_unique<Private>(Private{listener, vtermLibrary(), nullptr, nullptr, {}}))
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
    const VtermFunctions *lib = d->lib;
    if (!lib)
        return;
    d->vt = lib->vterm_new(std::max(rows, 1), std::max(columns, 1));
    lib->vterm_output_set_callback(d->vt, Private::output, d.get());
    d->state = lib->vterm_obtain_state(d->vt);
    lib->vterm_state_set_callbacks(d->state, &stateCallbacks, d.get());
    lib->vterm_state_set_unrecognised_fallbacks(d->state, &fallbacks, d.get());
    lib->vterm_state_reset(d->state, 1);
    // Set after the reset: set before, it leaves the library's UTF-8 decoder unable to
    // join a character split across two writes.
    lib->vterm_set_utf8(d->vt, 1);
}

VtermAdapter::~VtermAdapter()
{
    if (d->vt)
        d->lib->vterm_free(d->vt);
}

void VtermAdapter::write(QByteArrayView bytes)
{
    if (d->vt && !bytes.isEmpty())
        d->lib->vterm_input_write(d->vt, bytes.data(), static_cast<size_t>(bytes.size()));
}

void VtermAdapter::resize(int rows, int columns)
{
    if (d->vt)
        d->lib->vterm_set_size(d->vt, std::max(rows, 1), std::max(columns, 1));
}

void VtermAdapter::setColors(const QColor &foreground, const QColor &background,
                             const std::array<QColor, 256> &palette)
{
    if (!d->vt)
        return;
    const VtermFunctions &lib = *d->lib;
    const VTermColor vtermForeground = toVtermColor(foreground);
    const VTermColor vtermBackground = toVtermColor(background);
    lib.vterm_state_set_default_colors(d->state, &vtermForeground, &vtermBackground);
    for (int index = 0; index < 16; ++index) {
        VTermColor entry = toVtermColor(palette[index]);
        lib.vterm_state_set_palette_color(d->state, index, &entry);
    }
}

namespace {

// The widths the library gives, as it reports them while putting each character.
using MeasuredWidths = std::vector<std::pair<char32_t, int>>;

// Callbacks that ignore everything: the library calls some without checking for them, so
// every one is set.
VTermStateCallbacks measuringCallbacks()
{
    return {
        [](VTermGlyphInfo *, VTermPos, void *) { return 1; },
        [](VTermPos, VTermPos, int, void *) { return 1; },
        [](VTermRect, int, int, void *) { return 1; },
        [](VTermRect, VTermRect, void *) { return 1; },
        [](VTermRect, int, void *) { return 1; },
        [](void *) { return 1; },
        [](VTermAttr, VTermValue *, void *) { return 1; },
        [](VTermProp, VTermValue *, void *) { return 1; },
        [](void *) { return 1; },
        [](int, int, VTermPos *, void *) { return 1; },
        [](int, const VTermLineInfo *, const VTermLineInfo *, void *) { return 1; },
    };
}

// Writes `text` to a terminal of its own, of 25 rows of 80 columns, each character put
// reported to `putGlyph` with `user`.
void putThroughLibrary(const VtermFunctions &lib, const std::u32string &text,
                       int (*putGlyph)(VTermGlyphInfo *, VTermPos, void *), void *user)
{
    VTerm *vt = lib.vterm_new(25, 80);
    VTermState *state = lib.vterm_obtain_state(vt);
    VTermStateCallbacks callbacks = measuringCallbacks();
    callbacks.putglyph = putGlyph;
    lib.vterm_state_set_callbacks(state, &callbacks, user);
    lib.vterm_state_reset(state, 1);
    lib.vterm_set_utf8(vt, 1);
    const QByteArray bytes =
        QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    lib.vterm_input_write(vt, bytes.constData(), static_cast<size_t>(bytes.size()));
    lib.vterm_free(vt);
}

int recordWidth(VTermGlyphInfo *info, VTermPos, void *user)
{
    static_cast<MeasuredWidths *>(user)->emplace_back(info->chars[0], info->width);
    return 1;
}

// The C library's widths for the characters of four UTF-8 bytes it can show, measured
// in a UTF-8 locale whatever the process's own is.
std::vector<std::pair<char32_t, int>> systemWidths()
{
    std::vector<std::pair<char32_t, int>> widths;
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 == locale_t(nullptr))
        return widths;
    const locale_t previous = uselocale(utf8);
    for (char32_t code = 0x10000; code < 0x40000; ++code) {
        const int width = wcwidth(static_cast<wchar_t>(code));
        if (width == 1 || width == 2)
            widths.emplace_back(code, width);
    }
    uselocale(previous);
    freelocale(utf8);
    return widths;
}

// The widths the library puts the characters with, sorted by code; a character put
// more than once keeps its first width.
MeasuredWidths libraryWidths(const std::vector<char32_t> &codes)
{
    MeasuredWidths widths;
    widths.reserve(codes.size());
    const VtermFunctions *lib = vtermLibrary();
    if (!lib)
        return widths;
    // Some hundred thousand characters are measured while the first terminal opens, so
    // the measuring is kept cheap: the characters are turned into UTF-8 in one go, and
    // each is put at the start of the same row, after a carriage return. The library
    // joins a character to the one before only where the cursor still stands right after
    // that one, so none is joined, and the row never scrolls.
    std::u32string text;
    text.reserve(codes.size() * 2);
    for (const char32_t code : codes) {
        text += code;
        text += U'\r';
    }
    putThroughLibrary(*lib, text, recordWidth, &widths);
    std::stable_sort(widths.begin(), widths.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    widths.erase(std::unique(widths.begin(), widths.end(),
                             [](const auto &a, const auto &b) { return a.first == b.first; }),
                 widths.end());
    return widths;
}

std::vector<WidthCorrection> measureCorrections()
{
    const std::vector<std::pair<char32_t, int>> system = systemWidths();
    std::vector<char32_t> codes{SequenceScanner::wideStandIn, SequenceScanner::narrowStandIn};
    for (const auto &[code, width] : system)
        codes.push_back(code);
    const MeasuredWidths library = libraryWidths(codes);
    const auto widthOf = [&library](char32_t code) {
        const auto found = std::lower_bound(
            library.begin(), library.end(), code,
            [](const auto &entry, char32_t wanted) { return entry.first < wanted; });
        return found == library.end() || found->first != code ? 0 : found->second;
    };
    std::vector<WidthCorrection> corrections;
    if (widthOf(SequenceScanner::wideStandIn) != 2 || widthOf(SequenceScanner::narrowStandIn) != 1)
        return corrections;
    for (const auto &[code, width] : system) {
        const int theirs = widthOf(code);
        if ((theirs == 1 || theirs == 2) && theirs != width)
            corrections.push_back({code, width});
    }
    return corrections;
}

// One glyph the library put: its first two characters and its width.
struct PutGlyph
{
    char32_t first;
    char32_t second;
    int width;
};

int recordGlyph(VTermGlyphInfo *info, VTermPos, void *user)
{
    static_cast<std::vector<PutGlyph> *>(user)->push_back(
        {info->chars[0], info->chars[0] != 0 ? info->chars[1] : 0, info->width});
    return 1;
}

bool isPlainCandidate(char32_t code)
{
    return (code >= 0x20 && code < 0x7f) || (code >= 0xa0 && (code < 0xd800 || code > 0xdfff));
}

// Each character is put after an "A" and followed by a carriage return, on the same row:
// one the library joins to the character before (a combining mark) comes back inside the
// A's glyph, one it replaces or drops comes back as something else or not at all.
std::vector<std::uint8_t> measurePlainWidths()
{
    const VtermFunctions *lib = vtermLibrary();
    if (!lib)
        return {};
    std::u32string text;
    text.reserve(0x10000 * 3);
    for (char32_t code = 0; code < 0x10000; ++code) {
        if (isPlainCandidate(code)) {
            text += U'A';
            text += code;
            text += U'\r';
        }
    }
    std::vector<PutGlyph> glyphs;
    glyphs.reserve(0x10000 * 2);
    putThroughLibrary(*lib, text, recordGlyph, &glyphs);

    std::vector<std::uint8_t> widths(0x10000, 0);
    std::size_t next = 0;
    for (char32_t code = 0; code < 0x10000 && next < glyphs.size(); ++code) {
        if (!isPlainCandidate(code))
            continue;
        const PutGlyph prefix = glyphs[next++];
        if (prefix.first != U'A' || prefix.second != 0 || next == glyphs.size())
            continue;
        // A character the library dropped leaves the next character's "A" here.
        const PutGlyph own = glyphs[next];
        if (code != U'A' && own.first == U'A' && own.second == 0)
            continue;
        ++next;
        if (own.first == code && own.second == 0 && (own.width == 1 || own.width == 2))
            widths[code] = static_cast<std::uint8_t>(own.width);
    }
    return widths;
}

// The measuring of the widths, on a thread of its own from the moment it is made.
class WidthMeasuring
{
public:
    WidthMeasuring()
        : m_measuring(std::async(std::launch::async, [this] {
              m_widths.corrections = measureCorrections();
              m_widths.plain = measurePlainWidths();
              m_ended.store(true, std::memory_order_release);
          }))
    {
    }

    const VtermAdapter::Widths *ifEnded() const
    {
        return m_ended.load(std::memory_order_acquire) ? &m_widths : nullptr;
    }

    const VtermAdapter::Widths &wait()
    {
        if (!m_ended.load(std::memory_order_acquire)) {
            // A future is waited for by one thread at a time.
            const std::lock_guard lock(m_waiting);
            m_measuring.wait();
        }
        return m_widths;
    }

private:
    VtermAdapter::Widths m_widths;
    std::atomic<bool> m_ended{false};
    std::mutex m_waiting;
    // Last, so that it starts after the rest is made and, at exit, the thread is waited
    // for before the rest goes.
    std::future<void> m_measuring;
};

WidthMeasuring &widthMeasuring()
{
    static WidthMeasuring measuring;
    return measuring;
}

} // namespace

const VtermAdapter::Widths *VtermAdapter::measuredWidths()
{
    return widthMeasuring().ifEnded();
}

const VtermAdapter::Widths &VtermAdapter::widths()
{
    return widthMeasuring().wait();
}

} // namespace Terminal
