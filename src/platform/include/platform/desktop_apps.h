#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace Platform {

// Other desktop applications the file manager hands work to: whether one handles a
// link scheme, and finding and starting an application by its desktop entry id or
// its executable name.

// Whether an installed application is registered for links of the scheme.
bool isUrlSchemeHandled(const QString &scheme);

// The icon of the application registered for links of the scheme, from the icon theme
// or its icon file; a null icon when no application handles the scheme or it names no
// icon that can be found.
QIcon urlSchemeHandlerIcon(const QString &scheme);

// Whether a desktop entry with the id (without ".desktop") exists, or an executable of
// that name (when one is given) is found on PATH.
bool isApplicationInstalled(const QString &desktopId, const QString &executable);

// Starts the application as a new process with the arguments; false when it is not
// installed or could not be started.
bool launchApplication(const QString &desktopId, const QString &executable,
                       const QStringList &arguments);

} // namespace Platform
