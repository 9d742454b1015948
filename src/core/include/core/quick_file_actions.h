#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Platform {
class FileSystem;
}

namespace Core {

class NotificationCenter;

// Runs `action` on a worker thread, then on the main thread posts tessalineFilesChanged
// on `center` (whatever the action achieved, so the browsers show what it wrote) and
// calls `then`. Call on the main thread; actions started one after another run side by
// side.
void runQuickAction(NotificationCenter &center, std::function<void()> action,
                    std::function<void()> then = {});

// The item menu's quick actions on images and PDF documents. Each writes new files
// beside its sources and never changes a source: every output is written under a
// hidden name and only a whole file is renamed to its free name, never over an item.
// Sources are read only when they are regular files. An item that cannot be read or
// written is left out; the others go on. Synchronous: call them off the main thread.
namespace QuickFileActions {

enum class ImageFormat
{
    Png,
    Jpeg
};

// The pages of the PDF documents among the items (by the extension "pdf" in any case),
// in item order, in one new document named `combinedName` (see combinedPdfName) in the
// folder of the first of them. None for fewer than two documents or no readable page.
std::optional<QString> combinePDFs(Platform::FileSystem &fileSystem, const QStringList &items,
                                   const QString &combinedName);
// Each image's first frame, turned upright as its orientation says, written as
// "<name without extension>.png" or ".jpg" (JPEG at quality 90, transparency on
// white). Returns the files written, in item order.
QStringList convertImage(Platform::FileSystem &fileSystem, const QStringList &items,
                         ImageFormat format);
// Each image turned upright and scaled so that its longer side is at most `maxPixels`,
// in its own format, written as "<name without extension> <maxPixels>px.<extension>"
// ("jpg" when it has none). Formats that cannot be written are left out.
QStringList resizeImage(Platform::FileSystem &fileSystem, const QStringList &items, int maxPixels);

// The localised "結合.pdf" / "Combined.pdf". Main thread.
QString combinedPdfName();

} // namespace QuickFileActions

// The menu's entry points: each runs its action through runQuickAction. `done`, when
// set, gets the files written, on the main thread. Call on the main thread.
struct QuickActionServices
{
    Platform::FileSystem *fileSystem = nullptr;
    NotificationCenter *center = nullptr;
    std::function<void(const QStringList &written)> done;
};
void combinePDFsAction(const QStringList &items, const QuickActionServices &services);
void convertImagesAction(const QStringList &items, QuickFileActions::ImageFormat format,
                         const QuickActionServices &services);
void resizeImagesAction(const QStringList &items, int maxPixels,
                        const QuickActionServices &services);

} // namespace Core
