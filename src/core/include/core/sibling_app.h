#pragma once

#include <QString>

namespace Core {

// The sibling application, which can show a folder of its own: found by its desktop
// entry ("ormistal.desktop") and started as a new process each time, with exactly two
// arguments, "--open-dir" and the folder's path, whatever characters the path holds.
// Nothing is remembered: every question asks the desktop anew.
namespace SiblingApp {

inline const QString desktopId = QStringLiteral("ormistal");

bool isInstalled();
// Starts a new instance on the folder; nothing when it is not installed, and a failed
// start is not reported.
void openFolder(const QString &folder);

} // namespace SiblingApp

} // namespace Core
