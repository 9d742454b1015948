#pragma once

#include "core/registered_directory.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace App {

// What the window, the tabs and the folder launcher read of the sidebar's registered
// folders. The sidebar's store implements it; tests give a small fixed tree.
class RegisteredFolders
{
public:
    virtual ~RegisteredFolders() = default;

    // The first folder with the id at any depth, in sidebar order.
    virtual std::optional<Core::RegisteredDirectory> directory(const QUuid &id) const = 0;
    // The top-level folder or direct child of one whose path equals the standardized
    // path; deeper folders are never found.
    virtual std::optional<Core::RegisteredDirectory>
    directoryForPath(const QString &path) const = 0;
    // The first top-level folder of the first category that has one.
    virtual std::optional<Core::RegisteredDirectory> firstDirectory() const = 0;
};

// A tree without folders: what a window reads until the sidebar's store is made.
class NoRegisteredFolders final : public RegisteredFolders
{
public:
    std::optional<Core::RegisteredDirectory> directory(const QUuid &) const override { return {}; }
    std::optional<Core::RegisteredDirectory> directoryForPath(const QString &) const override
    {
        return {};
    }
    std::optional<Core::RegisteredDirectory> firstDirectory() const override { return {}; }
};

} // namespace App
