#pragma once

#include <QObject>

#include <memory>

namespace Window {

// Installs the application-wide monitor of the main windows' single keys and extra mouse
// buttons (Space previews, Return renames, the arrows expand and collapse, Back and
// Forward); it watches every window until the returned object is deleted. The composition
// root makes one for the run; a test whose windows are made without the application makes
// its own.
std::unique_ptr<QObject> installKeyMonitor();

} // namespace Window
