// Pastes items into a folder with the program's own paste, and says "done" only once the
// paste says so, as the window does:
//   velmora_paste_items ITEM... FOLDER
// Exits 1 when an item failed.

#include "core/file_ops.h"
#include "core/operation_progress.h"
#include "platform/file_system.h"
#include "platform/trash.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QStringList items;
    for (int i = 1; i < argc - 1; ++i)
        items.append(QFile::decodeName(argv[i]));
    const QString folder = QFile::decodeName(argv[argc - 1]);
    const auto fileSystem = Platform::makeLocalFileSystem();
    const auto trash = Platform::makeDesktopTrash(*fileSystem);
    Core::FileOps ops({*fileSystem, *trash});
    Core::OperationProgress progress;
    progress.setItemCount(items.size());
    const Core::BatchOutcome<QString> outcome = ops.copyItems(items, folder, &progress);
    for (const Core::ItemFailure &failure : outcome.failures)
        std::fprintf(stderr, "%s: %s\n", qPrintable(failure.path),
                     qPrintable(failure.error.message));
    if (outcome.hasFailures() || outcome.done.size() != items.size())
        return 1;
    std::printf("done\n");
    return 0;
}
