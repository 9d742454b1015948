// Any bytes a program may print, through the terminal's emulator twice: once whole and
// once in pieces, as reads from the pseudo-terminal would cut it (the first byte chooses
// their size). Both must end with the same cells, scroll-back, cursor and answers; and
// neither may crash or hang.

#include "terminal/emulator.h"

#include "cell_dump.h"

#include <QObject>

#include <cstddef>
#include <cstdint>

namespace {

constexpr int columns = 12;
constexpr int rows = 5;

QString everything(const Terminal::Emulator &emulator, const QByteArray &answers)
{
    QString dump;
    for (int index = 0; index < emulator.scrollbackCount(); ++index)
        dump += Terminal::cellsOf(emulator.scrollbackLine(index), columns) +
                QLatin1Char(emulator.scrollbackLine(index).isWrapped() ? '~' : '|');
    for (int row = 0; row < rows; ++row)
        dump += Terminal::cellsOf(emulator.screen().line(row), columns) +
                QLatin1Char(emulator.screen().line(row).isWrapped() ? '~' : '|');
    return dump +
           QStringLiteral("cursor %1,%2 ").arg(emulator.cursorRow()).arg(emulator.cursorColumn()) +
           QString::fromLatin1(answers.toHex());
}

QString fed(QByteArrayView output, qsizetype piece)
{
    Terminal::Emulator emulator(columns, rows);
    emulator.setScrollbackLimit(8);
    QByteArray answers;
    QObject::connect(&emulator, &Terminal::Emulator::responseReady,
                     [&answers](const QByteArray &bytes) { answers += bytes; });
    for (qsizetype from = 0; from < output.size(); from += piece)
        emulator.feed(output.sliced(from, qMin(piece, output.size() - from)));
    return everything(emulator, answers);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArrayView output(data + 1, qsizetype(size - 1));
    if (fed(output, piece) != fed(output, output.size()))
        __builtin_trap();
    return 0;
}
