#pragma once

#include <QString>

namespace App {

// The name under which the application presents itself in every text that names it:
// the application's display name, else its name, else "Velmora".
QString appDisplayName();
QString appDisplayName(const QString &displayName, const QString &name);

} // namespace App
