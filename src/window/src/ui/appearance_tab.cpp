/*
 * Builds the appearance settings tab: a form of terminal look rows, a live terminal preview, then
 * a form of terminal options. Each picker row's read and write closures go straight to a
 * TerminalFont and TerminalThemeStore that the tab owns, and to the AppTheme when one is given.
 * The forms store their values through UserDefaults. Any stored change, from this tab or from
 * elsewhere, makes the tab reload its font and theme and resize and repaint the preview.
 * TerminalPreview only holds references to that font and theme store, so it must not outlive the
 * tab that owns them and is its parent.
 */
#include "appearance_tab.h"

#include "settings_form.h"

#include "app/settings_rows.h"
#include "core/app_theme.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/number_text.h"
#include "core/theme_preset.h"
#include "core/user_defaults.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_theme.h"

#include <QCollator>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace Window::Ui {
namespace {

using App::SettingsChoice;
using App::SettingsRow;
using App::SettingsRowKind;
using Core::localizedText;

// The font picker stores this value for the system family. The preview compares the resolved
// theme's id with systemScheme to fall back to palette colors.
const QString systemFamily = QStringLiteral("__system__");
const QString systemScheme = QStringLiteral("__system__");
// Offered in this order; only exactly 1.0 gets a named label instead of a number.
constexpr double lineSpacings[] = {1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.75, 2.0};
// The first line is drawn in the prompt color, and the number of lines sets the preview's height.
const QStringList previewLines{QStringLiteral("~/dev/Cursor/Velmora %"),
                               QStringLiteral("claude --continue"),
                               QStringLiteral("0123456789 ABCDEFabcdef")};

// Used after each list's leading system entry to set it apart from the listed items.
SettingsChoice separator()
{
    return {QString(), QVariant(), true};
}

SettingsRow picker(Core::TextPair title, std::function<QList<SettingsChoice>()> choices,
                   std::function<QVariant()> read, std::function<void(const QVariant &)> write)
{
    SettingsRow row;
    row.kind = SettingsRowKind::Picker;
    // The title is captured by value and its text is taken each time the row asks, not once at
    // build time.
    row.text = [title] { return title.text(); };
    row.choices = std::move(choices);
    row.read = std::move(read);
    row.write = std::move(write);
    return row;
}

SettingsRow toggle(Core::TextPair title, const QString &key, bool byDefault,
                   Core::NotificationCenter *center = nullptr, const QString &announcement = {})
{
    SettingsRow row = App::toggleRow(title, key, byDefault);
    // Only when both a center and a non-empty announcement are given; otherwise this is a plain
    // toggle row.
    if (center && !announcement.isEmpty())
        row.afterStore = [center, announcement](const QVariant &) { center->post(announcement); };
    return row;
}

} // namespace

QStringList fixedPitchFamilies()
{
    QStringList families;
    for (const QString &family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family))
            families.append(family);
    }
    QCollator collator;
    // Numeric mode sorts a family with "9" before one with "10", and ignoring case keeps "courier"
    // beside "Courier"; the stable sort keeps the database order for names the collator finds
    // equal.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(families.begin(), families.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    return families;
}

QString lineSpacingLabel(double factor)
{
    if (factor == 1.0)
        return localizedText(QStringLiteral("標準（詰める）"), QStringLiteral("Standard (tight)"));
    // Two significant digits with a times sign: 1.1 gives "1.1×", and 2.0 gives "2×".
    return QString::asprintf("%.2g", factor) + QStringLiteral("×");
}

AppearanceTab::AppearanceTab(const AppServices &services, QWidget *parent)
    : QWidget(parent),
      m_font(std::make_unique<Terminal::TerminalFont>(services.defaults, services.center)),
      m_themes(std::make_unique<Terminal::TerminalThemeStore>(services.defaults, services.center))
{
    Core::AppTheme *theme = services.theme;
    Terminal::TerminalFont *font = m_font.get();
    Terminal::TerminalThemeStore *themes = m_themes.get();
    QList<SettingsRow> terminalRows;
    // The color theme row exists only when an AppTheme is given; it is followed by a
    // default-constructed row, as between the groups below.
    if (theme) {
        terminalRows.append(picker(
            {u"デザインテーマ", u"Color Theme"},
            [] {
                QList<SettingsChoice> choices{{localizedText(QStringLiteral("システム（標準）"),
                                                             QStringLiteral("System (Default)")),
                                               QStringLiteral("system")},
                                              separator()};
                // Presets are shown by name but stored by id.
                for (const Core::ThemePreset &preset : Core::ThemePreset::all())
                    choices.append({preset.name, preset.id});
                return choices;
            },
            [theme] { return QVariant(theme->presetID()); },
            [theme](const QVariant &id) { theme->setPresetID(id.toString()); }));
        terminalRows.append(SettingsRow{});
    }
    terminalRows.append(picker(
        {u"ターミナルのフォント", u"Terminal Font"},
        [] {
            QList<SettingsChoice> choices{{localizedText(QStringLiteral("システム標準（等幅）"),
                                                         QStringLiteral("System Monospaced")),
                                           systemFamily},
                                          separator()};
            // The family list is read again each time this closure runs.
            for (const QString &family : fixedPitchFamilies())
                choices.append({family, family});
            return choices;
        },
        [font] { return QVariant(font->family()); },
        [font](const QVariant &family) { font->setFamily(family.toString()); }));
    terminalRows.append(picker(
        {u"文字サイズ", u"Font Size"},
        [] {
            QList<SettingsChoice> choices;
            // Sizes 9 through 24 pt, stored as doubles to match what the write closure passes to
            // setSize.
            for (int size = 9; size <= 24; ++size)
                choices.append({Core::isolatedText(Core::numberText(size) + u" pt"), double(size)});
            return choices;
        },
        [font] { return QVariant(font->size()); },
        [font](const QVariant &size) { font->setSize(size.toDouble()); }));
    terminalRows.append(picker(
        {u"行間", u"Line Spacing"},
        [] {
            QList<SettingsChoice> choices;
            for (double factor : lineSpacings)
                choices.append({lineSpacingLabel(factor), factor});
            return choices;
        },
        [font] { return QVariant(font->lineSpacing()); },
        [font](const QVariant &factor) { font->setLineSpacing(factor.toDouble()); }));
    terminalRows.append(picker(
        {u"配色", u"Color Scheme"},
        [] {
            QList<SettingsChoice> choices{{localizedText(QStringLiteral("システムに合わせる"),
                                                         QStringLiteral("Match System")),
                                           systemScheme},
                                          separator()};
            for (const Terminal::TerminalTheme &each : Terminal::TerminalTheme::builtins())
                choices.append({each.displayName, each.id});
            return choices;
        },
        [themes] { return QVariant(themes->id()); },
        [themes](const QVariant &id) { themes->setId(id.toString()); }));

    QList<SettingsRow> optionRows;
    // Gets one text pair worded for a terminal on the right and one for the left; the helper picks
    // which one is shown.
    optionRows.append(App::terminalSideParagraphRow(
        SettingsRowKind::Text,
        {u"右端のターミナルに使うフォントです。変更すると開いているターミナル"
         u"へすぐ反映されます。",
         u"The font used by the terminal on the right. Changes apply "
         u"immediately to open terminals."},
        {u"左端のターミナルに使うフォントです。変更すると開いているターミナル"
         u"へすぐ反映されます。",
         u"The font used by the terminal on the left. Changes apply "
         u"immediately to open terminals."}));
    optionRows.append(SettingsRow{});
    // The terminal is always drawn on the processor here, so the choice of drawing it with
    // the graphics card is not offered: a switch that changes nothing only misleads.
    optionRows.append(toggle({u"ターミナルのカーソルを点滅させる", u"Blink the terminal cursor"},
                             QStringLiteral("terminalCursorBlink"), false, &services.center,
                             Core::Names::tessalineTerminalCursorChanged));
    optionRows.append(App::paragraphRow(
        SettingsRowKind::Help,
        {u"開いているターミナルへすぐ反映されます。vim などカーソル形状を自分で変えるプログラムの"
         u"中では、そちらの指定が優先されます。",
         u"Takes effect immediately in open terminals. Inside programs that set their own "
         u"cursor shape, such as vim, their setting wins."}));
    optionRows.append(SettingsRow{});
    // No center is given, so this toggle stores its value but announces nothing.
    optionRows.append(toggle(
        {u"マウスが乗ったペインへフォーカスを移す", u"Move focus to the pane under the pointer"},
        QStringLiteral("paneFocusFollowsMouse"), true));
    optionRows.append(App::paragraphRow(
        SettingsRowKind::Help,
        {u"ファイル一覧とターミナルのあいだで、マウスを移すだけでキー入力の宛先が切り替わります。"
         u"Ctrl+Alt+` でも行き来できます（オフにしてもキー操作は使えます）。",
         u"Moving the pointer between the file list and the terminal switches where your "
         u"keystrokes go. Ctrl+Alt+` also switches between them (and keeps working when this "
         u"is off)."}));

    m_terminalForm = new SettingsForm(std::move(terminalRows), services.defaults, this);
    m_preview = new TerminalPreview(*m_font, *m_themes, this);
    m_optionsForm = new SettingsForm(std::move(optionRows), services.defaults, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_terminalForm);
    layout->addWidget(m_preview);
    layout->addWidget(m_optionsForm);
    layout->addStretch(1);
    // The preview follows every stored change, from here or from elsewhere.
    connect(&services.defaults, &Core::UserDefaults::valueChanged, this, [this] {
        m_font->reload();
        m_themes->reload();
        m_preview->updateGeometry();
        m_preview->update();
    });
}

AppearanceTab::~AppearanceTab() = default;

TerminalPreview::TerminalPreview(const Terminal::TerminalFont &font,
                                 const Terminal::TerminalThemeStore &themes, QWidget *parent)
    : QWidget(parent), m_font(font), m_themes(themes)
{
}

double TerminalPreview::lineHeight() const
{
    // Point size times spacing times 1.35: 12 pt at 1.2 gives 19.44.
    return m_font.size() * m_font.lineSpacing() * 1.35;
}

QColor TerminalPreview::background() const
{
    const Terminal::TerminalTheme theme = Terminal::TerminalTheme::theme(m_themes.id());
    const QColor system = palette().color(QPalette::Base);
    if (theme.id == systemScheme)
        return system;
    // A theme background that does not parse falls back to the palette's Base color, as the system
    // scheme does.
    return Terminal::colorFromHex(theme.background).value_or(system);
}

QColor TerminalPreview::promptColor() const
{
    const QColor systemGreen(0x28, 0xa7, 0x45);
    const Terminal::TerminalTheme theme = Terminal::TerminalTheme::theme(m_themes.id());
    // Index 2 of a 16-color ANSI palette is green, so only a full palette is trusted; otherwise
    // the fixed green is used.
    if (theme.id == systemScheme || theme.ansi.size() != 16)
        return systemGreen;
    return Terminal::colorFromHex(theme.ansi.at(2)).value_or(systemGreen);
}

QSize TerminalPreview::sizeHint() const
{
    // A fixed width of 320, and the lines' height rounded up plus 20 for the margins: 3 × 19.44 =
    // 58.32, which becomes 59 + 20 = 79.
    return {320, int(std::ceil(lineHeight() * previewLines.size())) + 20};
}

void TerminalPreview::paintEvent(QPaintEvent *)
{
    const Terminal::TerminalTheme theme = Terminal::TerminalTheme::theme(m_themes.id());
    QColor text = palette().color(QPalette::Text);
    if (theme.id != systemScheme)
        text = Terminal::colorFromHex(theme.foreground).value_or(text);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half-pixel inset puts the 1-pixel border on the pixel grid, inside the widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(outline, background());
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(outline);
    // Clipping keeps long preview text inside the rounded outline.
    painter.setClipPath(outline);
    painter.setFont(m_font.font());
    // The terminal itself is drawn left to right in every language; so is its preview.
    painter.setLayoutDirection(Qt::LeftToRight);
    const double height = lineHeight();
    for (int index = 0; index < previewLines.size(); ++index) {
        painter.setPen(index == 0 ? promptColor() : text);
        // Rows sit 10 pixels in from the edges, each one line height below the last.
        const QRectF line(10, 10 + index * height, width() - 20, height);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter,
                         previewLines.at(index));
    }
}

} // namespace Window::Ui
