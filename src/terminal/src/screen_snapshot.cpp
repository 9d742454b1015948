#include "terminal/screen_snapshot.h"

#include "terminal/emulator.h"

#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace Terminal {
namespace {

// The style flags in the order their SGR numbers are written. A double or curly
// underline is written as a plain one (4): the companion's terminal shows a plain
// underline.
constexpr std::array<std::pair<CellStyle, int>, 9> styleNumbers{{
    {CellStyle::Bold, 1},
    {CellStyle::Dim, 2},
    {CellStyle::Italic, 3},
    {CellStyle::Underline | CellStyle::DoubleUnderline | CellStyle::CurlyUnderline, 4},
    {CellStyle::Blink, 5},
    {CellStyle::Reverse, 7},
    {CellStyle::Invisible, 8},
    {CellStyle::Strike, 9},
    {CellStyle::Overline, 53},
}};

// The columns a row writes: up to the end of its last cell holding a character, so
// that trailing empty cells cost nothing.
int writtenLength(const ScreenLine &line)
{
    for (int column = line.size() - 1; column >= 0; --column) {
        const Cell &cell = line.cell(column);
        if (!cell.isEmpty() && !cell.isContinuation())
            return column + std::max<int>(cell.width, 1);
    }
    return 0;
}

void appendRow(QString &text, const ScreenLine &line, std::optional<CellAttributes> &written)
{
    const int length = writtenLength(line);
    int column = 0;
    while (column < length) {
        const Cell &cell = line.cell(column);
        const bool secondHalf = cell.isContinuation() ||
                                (column >= 1 && cell.isEmpty() && line.cell(column - 1).width == 2);
        if (secondHalf) {
            ++column;
            continue;
        }
        if (written != cell.attributes) {
            text += sgrSequence(cell.attributes);
            written = cell.attributes;
        }
        const QString character = line.characterText(column);
        text += character.isEmpty() ? QStringLiteral(" ") : character;
        column += cell.width >= 2 ? cell.width : 1;
    }
}

} // namespace

QList<int> sgrColor(Color color, bool foreground)
{
    switch (color.kind()) {
    case Color::Kind::Default:
        return {};
    case Color::Kind::Indexed: {
        const int index = color.index();
        if (index < 8)
            return {(foreground ? 30 : 40) + index};
        if (index < 16)
            return {(foreground ? 90 : 100) + index - 8};
        return {foreground ? 38 : 48, 5, index};
    }
    case Color::Kind::Rgb:
        return {foreground ? 38 : 48, 2, color.red(), color.green(), color.blue()};
    }
    return {};
}

QString sgrSequence(const CellAttributes &attributes)
{
    QList<int> parameters{0};
    for (const auto &[style, number] : styleNumbers) {
        if (attributes.has(style))
            parameters.append(number);
    }
    parameters += sgrColor(attributes.foreground, true);
    parameters += sgrColor(attributes.background, false);
    QStringList numbers;
    numbers.reserve(parameters.size());
    for (const int parameter : parameters)
        numbers.append(QString::number(parameter));
    return QStringLiteral("\x1b[") + numbers.join(QLatin1Char(';')) + QLatin1Char('m') +
           underlineColorSequence(attributes.underline);
}

QString underlineColorSequence(Color color)
{
    // A sequence of its own, in the colon form only: a terminal that does not know colons
    // drops the whole sequence, and one that does but not 58 skips it with its parts. In
    // the semicolon form, or among the other parameters, an older companion would read
    // the colour's numbers as styles (5 blink, 2 dim) or lose the cell's whole rendition.
    switch (color.kind()) {
    case Color::Kind::Default:
        return {};
    case Color::Kind::Indexed:
        return QStringLiteral("\x1b[58:5:%1m").arg(color.index());
    case Color::Kind::Rgb:
        return QStringLiteral("\x1b[58:2::%1:%2:%3m")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue());
    }
    return {};
}

QByteArray screenSnapshot(const Emulator &emulator)
{
    const Screen &screen = emulator.screen();
    QString text = QStringLiteral("\x1b[0m\x1b[H\x1b[2J");
    std::optional<CellAttributes> written;
    for (int row = 0; row < screen.rows(); ++row) {
        if (row > 0)
            text += QStringLiteral("\r\n");
        appendRow(text, screen.line(row), written);
    }
    text += QStringLiteral("\x1b[0m\x1b[%1;%2H")
                .arg(screen.cursorRow() + 1)
                .arg(screen.cursorColumn() + 1);
    return text.toUtf8();
}

} // namespace Terminal
