/*
 * A test appearance whose colour scheme the test sets directly.
 */
#pragma once

#include "platform/appearance.h"

namespace Platform {

// A settable appearance for tests.
class FakeAppearance final : public Appearance
{
    Q_OBJECT
public:
    using Appearance::Appearance;

    ColorScheme colorScheme() const override { return m_scheme; }
    // Emits colorSchemeChanged on every call, even when the scheme is unchanged.
    void setColorScheme(ColorScheme scheme)
    {
        m_scheme = scheme;
        Q_EMIT colorSchemeChanged();
    }

private:
    ColorScheme m_scheme = ColorScheme::NoPreference;
};

} // namespace Platform
