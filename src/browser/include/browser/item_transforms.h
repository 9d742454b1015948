#pragma once

#include "browser/item_action_host.h"
#include "core/file_tags.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace Core {
struct CustomAction;
}

namespace Browser {

// What changes items or what is kept about them, each given the items it acts on:
// pinning, colour tags and registered folders; archives, image and PDF quick actions
// and shell actions, each only while its service is there; Git staging and the
// comparison with the committed version; and the cloud requests. Owned by the item
// actions.
class ItemTransforms : public QObject
{
    Q_OBJECT
public:
    explicit ItemTransforms(ItemActionHost host, QObject *parent = nullptr);

    bool isPinned(const QString &path) const;
    void togglePinned(const QString &path);
    void toggleTag(const Core::FileTags::StandardTag &tag, const QStringList &paths);
    void removeAllTags(const QStringList &paths);
    void addUnder(const QUuid &directory, const QString &path);

    void compress(const QStringList &paths);
    // The status bar says why an expansion failed, or what the new folder lacks.
    void expand(const QString &archive);
    void convertImages(const QStringList &images, bool toPNG);
    void resizeImages(const QStringList &images, int longEdge);
    void combinePDFs(const QStringList &pdfs);
    void runCustomAction(const Core::CustomAction &action, const QStringList &paths,
                         const QString &folder);

    void stage(const QString &path);
    void unstage(const QString &path);
    void diffAgainstHead(const QString &path);

    // Cloud items: the desktop keeps no placeholders, so both only relist.
    void downloadFromCloud(const QStringList &paths);
    void removeDownload(const QStringList &paths);

private:
    ItemActionHost m_host;
};

} // namespace Browser
