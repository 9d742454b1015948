#pragma once

#include "browser/item_action_host.h"
#include "core/file_item.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace Browser {

// Opening items, each given the items it acts on: files in their applications (recorded
// as recent), folders in the tab or a new one, the desktop's file manager, the sibling
// application, and new analysis tabs. Owned by the item actions.
class ItemOpening
{
public:
    explicit ItemOpening(ItemActionHost host);

    // Files open in their default applications and are recorded as recent; of the plain
    // folders among the items the last one is shown.
    void open(const QList<Core::FileItem> &items);
    // One item: a plain folder is shown (in a new tab when asked), anything else opened.
    void open(const Core::FileItem &item, bool inNewTab);
    // Opens the files with one application, through its desktop entry.
    void openWith(const QStringList &paths, const QString &applicationId);
    void showPackageContents(const Core::FileItem &item);
    void reveal(const QString &path);
    void openInSiblingApp(const QString &folder);
    // New tabs of the tab's root for the duplicate finder and the size analysis; a tab
    // under a root of its own (a folder not registered) gives them roots of their own.
    void findDuplicates(const QString &scope);
    void analyzeStorage(const QString &scope);

private:
    void openFile(const QString &path);
    // The registered root of the browser's tab, when it has one.
    std::optional<QUuid> registeredRoot() const;

    ItemActionHost m_host;
};

} // namespace Browser
