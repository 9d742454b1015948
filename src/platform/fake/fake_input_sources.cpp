/*
 * Stands in for keyboard input sources: a test sets the list and the current id, and each
 * selection is logged, becomes current and succeeds.
 */
#include "platform/fake_input_sources.h"

#include <algorithm>

namespace Platform {

std::optional<InputSource> FakeInputSources::currentSource() const
{
    const auto found =
        std::find_if(m_sources.cbegin(), m_sources.cend(),
                     [&](const InputSource &source) { return source.id == m_current; });
    return found != m_sources.cend() ? std::optional(*found) : std::nullopt;
}

bool FakeInputSources::selectSource(const QString &id)
{
    m_selections.append(id);
    m_current = id;
    return true;
}

} // namespace Platform
