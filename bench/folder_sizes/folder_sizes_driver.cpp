// Measures the items of one folder as the folder-size panel does, for
// bench_folder_sizes:   bench_folder_sizes_driver FOLDER THREADS
// Prints the total bytes and the number of items.

#include "core/folder_size.h"
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const auto fileSystem = Platform::makeLocalFileSystem();
    const Core::FolderSizeEntry::Scan scan = Core::FolderSizeEntry::scan(
        *fileSystem, QFile::decodeName(argv[1]), true, QByteArray(argv[2]).toInt());
    std::printf("%lld\t%lld\n", static_cast<long long>(scan.total()),
                static_cast<long long>(scan.size()));
    return 0;
}
