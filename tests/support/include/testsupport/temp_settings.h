#pragma once

#include "core/user_defaults.h"
#include "testsupport/temp_tree.h"

#include <QString>

namespace TestSupport {

// A settings store whose file lies in a private temporary folder, for tests of the
// modules that read and write settings. The folder is removed after the store has
// written its last change.
struct TempSettings
{
    TempTree tree;
    Core::UserDefaults defaults{tree.path(QStringLiteral("settings.json"))};
};

} // namespace TestSupport
