#pragma once

#include "platform/appearance.h"

#include <QString>

// The bus message type stays out of the interface so that users of the platform layer
// need not see Qt D-Bus.
class QDBusMessage;

namespace Platform {

// Asks org.freedesktop.portal.Settings for "color-scheme" without blocking start-up:
// the answer arrives later and announces itself. Without a session bus or a portal
// the preference stays NoPreference.
class PortalAppearance final : public Appearance
{
    Q_OBJECT
public:
    explicit PortalAppearance(QObject *parent = nullptr);

    ColorScheme colorScheme() const override { return m_scheme; }

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void subscribe();
    void setScheme(ColorScheme scheme);

    ColorScheme m_scheme = ColorScheme::NoPreference;
};

} // namespace Platform
