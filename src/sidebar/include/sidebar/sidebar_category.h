#pragma once

#include "core/registered_directory.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Sidebar {

// A user category of the sidebar with its top-level registered folders, in sidebar
// order. A plain value owned by the registered-folder store.
struct SidebarCategory
{
    QUuid id;
    QString name;
    QList<Core::RegisteredDirectory> directories;
    std::optional<Core::SidebarTint> tint;
    std::optional<QString> symbolName;
    std::optional<QString> customIconFile;

    bool operator==(const SidebarCategory &) const = default;

    static SidebarCategory make(const QString &name);
};

} // namespace Sidebar
