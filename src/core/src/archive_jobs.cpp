#include "core/archives.h"

#include "core/quick_file_actions.h"

#include <memory>
#include <optional>

namespace Core {

namespace {

// The job's outcome reaches the main thread after the reload was posted; an outcome
// that `beeps` says so beeps there.
template <typename Outcome>
void runArchiveJob(const ArchiveJobServices &services, std::function<Outcome()> work,
                   bool (*beeps)(const Outcome &), std::function<void(const Outcome &)> done)
{
    Q_ASSERT(services.fileSystem && services.center);
    auto outcome = std::make_shared<std::optional<Outcome>>();
    runQuickAction(
        *services.center, [outcome, work = std::move(work)] { outcome->emplace(work()); },
        [services, beeps, outcome, done = std::move(done)] {
            if (beeps(**outcome) && services.beep)
                services.beep();
            if (done)
                done(**outcome);
        });
}

bool compressionBeeps(const Result<QString> &outcome)
{
    return !outcome;
}

// Only archives that cannot be read at all beep: the outcome of every other expansion
// tells the user what happened.
bool expansionBeeps(const Archives::ExpansionOutcome &outcome)
{
    return !outcome && outcome.failure == Archives::ExpansionFailure::Unavailable;
}

} // namespace

void compressItems(const QStringList &items, const ArchiveJobServices &services,
                   std::function<void(const Result<QString> &)> done)
{
    if (items.isEmpty())
        return;
    const QString severalName = Archives::severalItemsArchiveName();
    runArchiveJob<Result<QString>>(
        services,
        [fileSystem = services.fileSystem, items, severalName] {
            return Archives::makeZipArchive(*fileSystem, items, severalName);
        },
        &compressionBeeps, std::move(done));
}

void extractArchive(const QString &archive, const ArchiveJobServices &services,
                    std::function<void(const Archives::ExpansionOutcome &)> done)
{
    runArchiveJob<Archives::ExpansionOutcome>(
        services,
        [fileSystem = services.fileSystem, archive] {
            return Archives::extractZipArchive(*fileSystem, archive);
        },
        &expansionBeeps, std::move(done));
}

} // namespace Core
