#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {
class OlderPreferences;
}

namespace Core {

class UserDefaults;

// Copies the settings of an older preferences domain once into ours, so they carry
// over to the current program. Runs at start-up before the defaults are registered;
// "preferencesMigratedFrom" records that it ran (the domain's name, or an empty text
// when there was nothing to copy) and it never runs again.
namespace PreferencesMigration {

inline const QString recordKey = QStringLiteral("preferencesMigratedFrom");

// Gives the name of the domain that was copied, or none.
std::optional<QString> migrate(UserDefaults &defaults, const QStringList &domains,
                               const Platform::OlderPreferences &older);

// False for keys holding state the old platform wrote for itself (window frames,
// split positions, toolbars, panels, saved state, status items, its own settings).
bool isMigratableKey(const QString &key);

} // namespace PreferencesMigration

} // namespace Core
