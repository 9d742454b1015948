#include "core/archives.h"

#include "core/quick_file_actions.h"

#include <memory>

namespace Core {

namespace {

// The job's outcome reaches the main thread after the reload was posted; a compression
// that failed beeps there.
void runArchiveJob(const ArchiveJobServices &services, bool beepOnFailure,
                   std::function<Result<QString>()> work)
{
    Q_ASSERT(services.fileSystem && services.center);
    auto outcome = std::make_shared<std::optional<Result<QString>>>();
    runQuickAction(
        *services.center, [outcome, work = std::move(work)] { outcome->emplace(work()); },
        [services, beepOnFailure, outcome] {
            if (!**outcome && beepOnFailure && services.beep)
                services.beep();
            if (services.done)
                services.done(**outcome);
        });
}

} // namespace

void compressItems(const QStringList &items, const ArchiveJobServices &services)
{
    if (items.isEmpty())
        return;
    const QString severalName = Archives::severalItemsArchiveName();
    runArchiveJob(services, true, [fileSystem = services.fileSystem, items, severalName] {
        return Archives::makeZipArchive(*fileSystem, items, severalName);
    });
}

void extractArchive(const QString &archive, const ArchiveJobServices &services)
{
    runArchiveJob(services, false, [fileSystem = services.fileSystem, archive] {
        return Archives::extractZipArchive(*fileSystem, archive);
    });
}

} // namespace Core
