/*
 * Serves a fixed list of registered folders, set by the test, through the RegisteredFolders
 * interface, checking each top-level folder and then its direct children in list order, so deeper
 * descendants are never found. Lookups by path standardize the requested path but compare it with
 * the stored paths as they are, and an empty list has no first directory.
 */
#pragma once

#include "app/registered_folders.h"

#include <QList>

// A registered-folder tree for tests: top-level folders with their direct children.
class FixedFolders : public App::RegisteredFolders
{
public:
    QList<Core::RegisteredDirectory> folders;

    std::optional<Core::RegisteredDirectory> directory(const QUuid &id) const override
    {
        for (const auto &top : folders) {
            if (top.id == id)
                return top;
            for (const auto &child : top.children)
                if (child.id == id)
                    return child;
        }
        return std::nullopt;
    }
    std::optional<Core::RegisteredDirectory> directoryForPath(const QString &path) const override
    {
        const QString wanted = Core::standardizedPath(path);
        for (const auto &top : folders) {
            if (top.path == wanted)
                return top;
            for (const auto &child : top.children)
                if (child.path == wanted)
                    return child;
        }
        return std::nullopt;
    }
    std::optional<Core::RegisteredDirectory> firstDirectory() const override
    {
        return folders.isEmpty() ? std::nullopt : std::optional(folders.first());
    }
};
