#pragma once

#include <QString>

namespace TestSupport {

// Points HOME and the XDG folders at a private temporary folder, so that a test never
// reads or writes the user's real settings, data or trash. Called before the
// application object exists; the folder is removed at exit.
void makeEnvironmentHermetic();

// The private folder made by makeEnvironmentHermetic().
QString hermeticRoot();

} // namespace TestSupport
