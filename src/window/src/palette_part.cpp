#include "window/palette_part.h"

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

// Keeps the usage store alive as long as its owner.
class PaletteServices : public QObject
{
public:
    PaletteServices(Core::UserDefaults &defaults, QObject *owner)
        : QObject(owner), usage(defaults),
          searcher(new Palette::FolderSearcher(QDir::homePath(), &Platform::walkFolders, {}, this))
    {
    }

    Palette::PaletteUsageStore usage;
    Palette::FolderSearcher *searcher;
};

} // namespace

void plugInPalette(AppServices &services, QObject *owner)
{
    auto *palette = new PaletteServices(*services.defaults, owner);
    services.paletteUsage = &palette->usage;
    services.folderSearcher = palette->searcher;
    Core::NotificationCenter &center = Core::NotificationCenter::defaultCenter();
    for (const QString &name :
         {Core::Names::tessalineWatchedFolderChanged, Core::Names::tessalineFilesChanged,
          Core::Names::tessalineItemsMoved})
        center.observe(name, palette->searcher,
                       [searcher = palette->searcher](const Core::Notification &) {
                           searcher->folderChanged();
                       });
}

} // namespace Window
