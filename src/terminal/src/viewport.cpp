/*
 * Keeps the view's scroll position as the absolute row number of its top line, so the view stays
 * put while output adds rows; no top line means it follows the bottom. Wheel turns scroll it, or
 * on the alternate screen become arrow-key bytes for the program.
 */
#include "terminal/viewport.h"

#include "terminal/emulator.h"
#include "terminal/key_encoder.h"

#include <algorithm>

namespace Terminal {

int Viewport::offset(const Screen &screen) const
{
    if (!m_topLine)
        return 0;
    const qint64 back = screen.firstRowNumber() - *m_topLine;
    return static_cast<int>(std::clamp<qint64>(back, 0, screen.scrollbackCount()));
}

void Viewport::scrollBy(const Screen &screen, int lines)
{
    const int target = std::clamp(offset(screen) + lines, 0, screen.scrollbackCount());
    if (target == 0)
        m_topLine.reset();
    else
        m_topLine = screen.firstRowNumber() - target;
}

QByteArray Viewport::wheel(const Emulator &emulator, int lines)
{
    if (!emulator.isAlternateScreen()) {
        scrollBy(emulator.screen(), lines);
        return {};
    }
    scrollToBottom();
    const KeyPress arrow{lines > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, {}};
    return encodeKey(arrow, emulator.inputModes()).repeated(std::abs(lines));
}

} // namespace Terminal
