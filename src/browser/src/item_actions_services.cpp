/*
 * ItemActions methods that forward to optional services: opening with an application, pins, tags,
 * registered folders, archives, the image and PDF quick actions, custom actions and Git. Each
 * method first checks that its service is set and otherwise does nothing, though some beep.
 * Callbacks that arrive later hold a QPointer to the view or to this, so a reply that comes after
 * either is destroyed is dropped.
 */
#include "browser/item_actions.h"

#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "core/archives.h"
#include "core/file_tags.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/open_with.h"
#include "core/path_list_store.h"

#include <QPointer>
#include <QUuid>

namespace Browser {

void ItemActions::openWith(const QStringList &paths, const QString &applicationId)
{
    // With no paths, or no application service, nothing happens and there is no beep.
    if (paths.isEmpty() || !m_services.items.applications)
        return;
    // If opening fails, the error sound plays and the paths are not added to the recent files.
    if (!Core::OpenWith::open(*m_services.items.applications, applicationId, paths))
        return beep();
    // Each opened path is recorded separately, and only after the open succeeded.
    if (m_services.recentFiles)
        for (const QString &path : paths)
            m_services.recentFiles->add(path);
}

bool ItemActions::isPinned(const QString &path) const
{
    return m_services.items.pinnedFiles && m_services.items.pinnedFiles->contains(path);
}

void ItemActions::togglePinned(const QString &path)
{
    if (m_services.items.pinnedFiles)
        m_services.items.pinnedFiles->toggle(path);
}

// Each item is toggled on its own: in a mixed selection the items that had the colour
// lose it and the others gain it.
void ItemActions::toggleTag(const Core::FileTags::StandardTag &tag, const QStringList &paths)
{
    if (!m_services.attributes || paths.isEmpty())
        return;
    Core::FileTags(*m_services.attributes, m_services.center).toggleTag(tag.name, tag.index, paths);
}

void ItemActions::removeAllTags(const QStringList &paths)
{
    if (!m_services.attributes)
        return;
    // One FileTags is reused for every path. Each item's tags are set to an empty list and the
    // result is ignored, so one failure does not stop the rest.
    Core::FileTags tags(*m_services.attributes, m_services.center);
    for (const QString &path : paths)
        (void)tags.setTags({}, path);
}

void ItemActions::addUnder(const QUuid &directory, const QString &path)
{
    if (m_services.items.addChildDirectory)
        m_services.items.addChildDirectory(directory, path);
}

void ItemActions::compress(const QStringList &paths)
{
    if (!paths.isEmpty() && m_services.items.compressItems)
        m_services.items.compressItems(paths);
}

// The status bar says why an expansion failed, or what the new folder lacks.
void ItemActions::expand(const QString &archive)
{
    if (!m_services.items.extractArchive)
        return;
    // The last path segment, for example "x.zip" from "/a/b/x.zip", names the archive in the
    // notice.
    const QString name = archive.section(QLatin1Char('/'), -1);
    m_services.items.extractArchive(
        archive, [view = QPointer(&m_view), name](const Core::Archives::ExpansionOutcome &outcome) {
            if (view)
                view->location().showNotice(Core::Archives::expansionNotice(name, outcome));
        });
}

void ItemActions::convertImages(const QStringList &images, bool toPNG)
{
    if (!images.isEmpty() && m_services.items.convertImages)
        m_services.items.convertImages(images, toPNG);
}

void ItemActions::resizeImages(const QStringList &images, int longEdge)
{
    if (!images.isEmpty() && m_services.items.resizeImages)
        m_services.items.resizeImages(images, longEdge);
}

void ItemActions::combinePDFs(const QStringList &pdfs)
{
    // One document alone has nothing to be combined with.
    if (pdfs.size() >= 2 && m_services.items.combinePDFs)
        m_services.items.combinePDFs(pdfs);
}

void ItemActions::runCustomAction(const Core::CustomAction &action, const QStringList &paths,
                                  const QString &folder)
{
    if (m_services.runCustomAction)
        m_services.runCustomAction(action, paths, folder);
}

void ItemActions::stage(const QString &path)
{
    m_view.gitStatus().stageFile(path);
}

void ItemActions::unstage(const QString &path)
{
    m_view.gitStatus().unstageFile(path);
}

void ItemActions::diffAgainstHead(const QString &path)
{
    // Without a way to fetch the committed version, the user only hears the error sound.
    if (!m_services.items.headVersion)
        return beep();
    m_services.items.headVersion(
        path, [self = QPointer(this), path](const std::optional<QString> &headCopy) {
            if (!self)
                return;
            // A missing head copy, such as a file not yet committed, gives a beep. Otherwise the
            // committed copy goes on the left and the working file on the right.
            if (!headCopy)
                return self->beep();
            self->m_view.sheets().setDiffPair({QUuid::createUuid(), *headCopy, path});
        });
}

void ItemActions::downloadFromCloud(const QStringList &)
{
    m_services.center->post(Core::Names::tessalineFilesChanged);
}

void ItemActions::removeDownload(const QStringList &)
{
    m_services.center->post(Core::Names::tessalineFilesChanged);
}

} // namespace Browser
