// Pastes every entry of a folder into another folder as Velmora's paste does, for
// bench_paste:
//   bench_paste_driver SOURCE_FOLDER DESTINATION_FOLDER
// The entries go in name order, as a selection of all of them would. Exits 1 when an
// item failed.
//
// The window pastes a selection it has already listed, so the driver reads the folder's
// names as plainly as it can: one read, no status and no file information object per
// entry. Listed through QDir, a folder of ten thousand files took about 6 % of the run
// before the first copy started, time that no paste in the window spends.

#include "core/file_ops.h"
#include "core/operation_progress.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "platform/trash.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// Every entry of `folder`, hidden ones too, as paths in name order; none when the folder
// cannot be read.
QStringList entriesByName(Platform::FileSystem &fileSystem, const QString &folder)
{
    QStringList items;
    const Platform::Result<Platform::Directory> opened = fileSystem.openDirectory(folder);
    if (!opened)
        return items;
    const Platform::Result<Platform::DirectoryNames> names = fileSystem.readDirectory(*opened);
    if (!names)
        return items;
    items.reserve(names->size());
    const QString prefix = folder + QLatin1Char('/');
    for (qsizetype i = 0; i < names->size(); ++i)
        items.append(prefix + Platform::PathCodec::decode(names->shared(i)));
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString source = QFile::decodeName(argv[1]);
    const QString destination = QFile::decodeName(argv[2]);
    const auto fileSystem = Platform::makeLocalFileSystem();
    const QStringList items = entriesByName(*fileSystem, source);
    const auto trash = Platform::makeDesktopTrash(*fileSystem);
    Core::FileOps ops({*fileSystem, *trash});
    // The window's paste counts its progress as it goes.
    Core::OperationProgress progress;
    progress.setItemCount(items.size());
    const Core::BatchOutcome<QString> outcome = ops.copyItems(items, destination, &progress);
    if (outcome.hasFailures() || outcome.done.size() != items.size()) {
        std::fprintf(stderr, "%d of %d items failed\n", int(outcome.failures.size()),
                     int(items.size()));
        return 1;
    }
    return 0;
}
