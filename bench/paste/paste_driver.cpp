// Pastes every entry of a folder into another folder as Velmora's paste does, for
// bench_paste:
//   bench_paste_driver SOURCE_FOLDER DESTINATION_FOLDER
// The entries go in name order, as a selection of all of them would. Exits 1 when an
// item failed.

#include "core/file_ops.h"
#include "core/operation_progress.h"
#include "platform/file_system.h"
#include "platform/trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString source = QFile::decodeName(argv[1]);
    const QString destination = QFile::decodeName(argv[2]);
    QStringList items;
    const QStringList names =
        QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        items.append(source + QLatin1Char('/') + name);
    const auto fileSystem = Platform::makeLocalFileSystem();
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
