/*
 * Builds the palette's services under an owner QObject. These are a usage store and a folder
 * searcher rooted at the home folder, whose walks stop on their own token or when the application
 * quits. plugInPalette publishes raw pointers to both into AppServices; they stay valid only while
 * the owner lives. It also makes the searcher refresh on watched-folder, file and item-move
 * notifications.
 */
#include "window/palette_part.h"

#include "core/joint_stop.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "palette/folder_searcher.h"
#include "palette/palette_usage_store.h"
#include "platform/folder_walk.h"

#include <QDir>
#include <QObject>

#include <memory>

namespace Window {
namespace {

// The home folder's walk for the index of folder names; it also ends when the
// application quits.
Palette::FolderIndex::Walk quittingWalk(std::stop_token quitting)
{
    return
        [quitting = std::move(quitting)](const QString &root, std::stop_token stop,
                                         const std::function<void(quint32, QStringView)> &visit) {
            // The joint token ends the walk when either the searcher's own stop or quitting is
            // requested. It lives only for this call to walkFolders.
            const Core::JointStop joint(stop, quitting);
            return Platform::walkFolders(root, joint.token(), visit);
        };
}

// Keeps the usage store alive as long as its owner.
class PaletteServices : public QObject
{
public:
    PaletteServices(Core::UserDefaults &defaults, std::stop_token quitting, QObject *owner)
        : QObject(owner), usage(defaults),
          searcher(new Palette::FolderSearcher(QDir::homePath(), quittingWalk(std::move(quitting)),
                                               {}, this))
    {
    }

    Palette::PaletteUsageStore usage;
    Palette::FolderSearcher *searcher;
};

} // namespace

void plugInPalette(AppServices &services, QObject *owner)
{
    auto *palette = new PaletteServices(services.defaults, services.quitting, owner);
    // Both pointers dangle once the owner is destroyed, so users must not outlive it.
    services.paletteUsage = &palette->usage;
    services.folderSearcher = palette->searcher;
    Core::NotificationCenter &center = services.center;
    // All three notifications lead to the same folderChanged call, since each can change which
    // folders exist under home.
    for (const QString &name :
         {Core::Names::tessalineWatchedFolderChanged, Core::Names::tessalineFilesChanged,
          Core::Names::tessalineItemsMoved})
        center.observe(name, palette->searcher,
                       [searcher = palette->searcher](const Core::Notification &) {
                           searcher->folderChanged();
                       });
}

} // namespace Window
