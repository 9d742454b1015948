#include "terminal/repaint_pacer.h"

#include <algorithm>

namespace Terminal {

RepaintPacer::Clock::duration RepaintPacer::frameForRefreshRate(double hertz)
{
    // Displays run between about 24 and 360 frames a second; anything else is a rate the
    // window system made up.
    if (!(hertz >= 24 && hertz <= 360))
        return defaultFrame;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hertz));
}

RepaintPacer::Clock::duration RepaintPacer::delayForChange(Clock::time_point now) const
{
    if (!m_lastPaint)
        return Clock::duration::zero();
    return std::max(Clock::duration::zero(), *m_lastPaint + m_frame - now);
}

} // namespace Terminal
