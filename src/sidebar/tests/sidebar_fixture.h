#pragma once

#include "app/browser_tabs_model.h"
#include "platform/file_system.h"
#include "sidebar/directory_store.h"
#include "testsupport/held_patience.h"
#include "testsupport/temp_settings.h"

#include <functional>
#include <memory>
#include <utility>

// A sidebar over real folders: category "A" holds "one" (with the children "one/x",
// which holds "one/x/deep", and "one/y") and "two"; category "B" holds "three". The
// folders "loose" and "loose2" exist but are not registered; "file.txt" is a file.
struct SidebarFixture : TestSupport::TempSettings
{
    std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    std::unique_ptr<Sidebar::DirectoryStore> store;
    App::BrowserTabsModel tabs{defaults};

    // `askDisk` asks the disk for the store's findFolders; none: at once.
    explicit SidebarFixture(Sidebar::DirectoryStore::Runner askDisk = {})
    {
        for (const char *folder : {"one/x/deep", "one/y", "two", "three", "loose", "loose2"})
            tree.folder(QString::fromLatin1(folder));
        tree.file(QStringLiteral("file.txt"), "x");
        tree.file(QStringLiteral("base/directories.json"), "[]");
        store = std::make_unique<Sidebar::DirectoryStore>(
            *fileSystem, tree.path(QStringLiteral("base")),
            Sidebar::DirectoryStore::DefaultCategoryName{}, std::move(askDisk));
        // Held questions are answered when the test lets them go, however long the
        // machine takes: the store never stops waiting for them.
        store->setDiskPatience(TestSupport::heldPatience());
        const QUuid a = store->addCategory(QStringLiteral("A"))->id;
        const QUuid b = store->addCategory(QStringLiteral("B"))->id;
        store->addDirectory(path("one"), a);
        store->addDirectory(path("two"), a);
        store->addDirectory(path("three"), b);
        store->updateDirectory(id("one"), [&](Core::RegisteredDirectory &d) {
            d.addChild(path("one/x"));
            d.addChild(path("one/y"));
        });
        store->updateDirectory(
            id("one/x"), [&](Core::RegisteredDirectory &d) { d.addChild(path("one/x/deep")); });
    }

    QString path(const char *relative) const { return tree.path(QString::fromLatin1(relative)); }
    QUuid category(int index) const { return store->categories().at(index).id; }
    QUuid id(const char *relative) const
    {
        std::function<QUuid(const QList<Core::RegisteredDirectory> &)> find =
            [&](const QList<Core::RegisteredDirectory> &list) {
                for (const auto &d : list) {
                    if (d.path == path(relative))
                        return d.id;
                    if (const QUuid found = find(d.children); !found.isNull())
                        return found;
                }
                return QUuid();
            };
        for (const auto &c : store->categories()) {
            if (const QUuid found = find(c.directories); !found.isNull())
                return found;
        }
        return {};
    }
    // The names of a category's top-level folders, in order.
    QStringList topNames(int category) const
    {
        QStringList names;
        for (const auto &d : store->categories().at(category).directories)
            names << d.name();
        return names;
    }
    QStringList childNames(const char *relative) const
    {
        QStringList names;
        const auto parent = store->directory(id(relative));
        for (const auto &d : parent->children)
            names << d.name();
        return names;
    }
};
