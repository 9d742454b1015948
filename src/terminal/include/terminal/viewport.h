#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace Terminal {

class Emulator;
class Screen;

// Which lines a terminal view shows: the live screen, or a stretch of scroll-back the
// user scrolled to. Scrolled back, it stays on the same text while output arrives.
class Viewport
{
public:
    // Lines scrolled back from the live screen; 0 when following the output.
    int offset(const Screen &screen) const;
    bool isFollowingOutput() const { return !m_topLine.has_value(); }

    // Positive `lines` go back into the scroll-back.
    void scrollBy(const Screen &screen, int lines);
    void scrollToBottom() { m_topLine.reset(); }

    // Turns the wheel by `lines` (positive towards older text). On the alternate screen
    // there is no scroll-back: the wheel becomes cursor keys for the program (a pager
    // or an editor scrolls with them), returned as bytes to send.
    QByteArray wheel(const Emulator &emulator, int lines);

private:
    // The number of the top line shown while scrolled back.
    std::optional<qint64> m_topLine;
};

} // namespace Terminal
