/*
 * Carries out the menu commands that change items or their metadata (pins, tags, archives, image
 * and PDF tools, custom actions, Git staging and HEAD diffs) by calling the host's services, most
 * of which are optional and simply skipped when absent. The two asynchronous steps, expand and
 * diffAgainstHead, guard their callbacks with QPointer so a result that arrives after the location
 * or this object is gone is dropped. No state is kept beyond the host.
 */
#include "browser/item_transforms.h"

#include "browser/browser_location.h"
#include "browser/browser_services.h"
#include "browser/browser_sheets.h"
#include "browser/git_status_model.h"
#include "core/archives.h"
#include "core/file_tags.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/path_list_store.h"

#include <QPointer>
#include <QUuid>

namespace Browser {

ItemTransforms::ItemTransforms(ItemActionHost host, QObject *parent)
    : QObject(parent), m_host(std::move(host))
{
}

bool ItemTransforms::isPinned(const QString &path) const
{
    // With no pinned-files store nothing counts as pinned.
    return m_host.services->items.pinnedFiles && m_host.services->items.pinnedFiles->contains(path);
}

void ItemTransforms::togglePinned(const QString &path)
{
    if (m_host.services->items.pinnedFiles)
        m_host.services->items.pinnedFiles->toggle(path);
}

// Each item is toggled on its own: in a mixed selection the items that had the colour
// lose it and the others gain it.
void ItemTransforms::toggleTag(const Core::FileTags::StandardTag &tag, const QStringList &paths)
{
    // Nothing is done without an attribute store or with no paths.
    if (!m_host.services->attributes || paths.isEmpty())
        return;
    Core::FileTags(*m_host.services->attributes, m_host.services->center)
        .toggleTag(tag.name, tag.index, paths);
}

void ItemTransforms::removeAllTags(const QStringList &paths)
{
    if (!m_host.services->attributes)
        return;
    Core::FileTags tags(*m_host.services->attributes, m_host.services->center);
    // Each path's tag list is set to empty on its own; per-path results are ignored, so one
    // failure does not stop the others.
    for (const QString &path : paths)
        (void)tags.setTags({}, path);
}

void ItemTransforms::addUnder(const QUuid &directory, const QString &path)
{
    if (m_host.services->items.addChildDirectory)
        m_host.services->items.addChildDirectory(directory, path);
}

void ItemTransforms::compress(const QStringList &paths)
{
    if (!paths.isEmpty() && m_host.services->items.compressItems)
        m_host.services->items.compressItems(paths);
}

// The status bar says why an expansion failed, or what the new folder lacks.
void ItemTransforms::expand(const QString &archive)
{
    if (!m_host.services->items.extractArchive)
        return;
    // The archive's last path component names it in the status notice.
    const QString name = archive.section(QLatin1Char('/'), -1);
    m_host.services->items.extractArchive(
        archive, [location = QPointer(m_host.location),
                  name](const Core::Archives::ExpansionOutcome &outcome) {
            // The location may be gone by the time the outcome arrives; the notice is then
            // dropped.
            if (location)
                location->showNotice(Core::Archives::expansionNotice(name, outcome));
        });
}

void ItemTransforms::convertImages(const QStringList &images, bool toPNG)
{
    if (!images.isEmpty() && m_host.services->items.convertImages)
        m_host.services->items.convertImages(images, toPNG);
}

void ItemTransforms::resizeImages(const QStringList &images, int longEdge)
{
    if (!images.isEmpty() && m_host.services->items.resizeImages)
        m_host.services->items.resizeImages(images, longEdge);
}

void ItemTransforms::combinePDFs(const QStringList &pdfs)
{
    // One document alone has nothing to be combined with.
    if (pdfs.size() >= 2 && m_host.services->items.combinePDFs)
        m_host.services->items.combinePDFs(pdfs);
}

void ItemTransforms::runCustomAction(const Core::CustomAction &action, const QStringList &paths,
                                     const QString &folder)
{
    if (m_host.services->runCustomAction)
        m_host.services->runCustomAction(action, paths, folder);
}

void ItemTransforms::stage(const QString &path)
{
    m_host.git->stageFile(path);
}

void ItemTransforms::unstage(const QString &path)
{
    m_host.git->unstageFile(path);
}

void ItemTransforms::diffAgainstHead(const QString &path)
{
    // No HEAD service means a beep instead of a diff.
    if (!m_host.services->items.headVersion)
        return m_host.beep();
    m_host.services->items.headVersion(
        path, [self = QPointer(this), path](const std::optional<QString> &headCopy) {
            // The callback may run after this object is destroyed; the QPointer makes that a
            // no-op.
            if (!self)
                return;
            // No HEAD copy for the path also beeps.
            if (!headCopy)
                return self->m_host.beep();
            // The HEAD copy goes first and the working file second, with a fresh id for the pair.
            self->m_host.sheets->setDiffPair({QUuid::createUuid(), *headCopy, path});
        });
}

void ItemTransforms::downloadFromCloud(const QStringList &)
{
    m_host.services->center->post(Core::Names::tessalineFilesChanged);
}

void ItemTransforms::removeDownload(const QStringList &)
{
    m_host.services->center->post(Core::Names::tessalineFilesChanged);
}

} // namespace Browser
