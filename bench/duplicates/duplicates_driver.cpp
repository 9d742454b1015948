// Finds the duplicates below a folder as the duplicate panel does, for bench_duplicates:
//   bench_duplicates_driver FOLDER THREADS
// Prints each group's paths, one a line, with an empty line after each group (the
// layout jdupes prints).

#include "core/duplicate_finder.h"
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    Core::DuplicateSearch search;
    search.root = QFile::decodeName(argv[1]);
    search.includeHidden = true;
    search.threads = QByteArray(argv[2]).toInt();
    const auto fileSystem = Platform::makeLocalFileSystem();
    const auto reader = Core::makeFileContentReader(*fileSystem);
    for (const Core::DuplicateGroup &group : Core::findDuplicates(search, *reader)) {
        for (const QString &path : group.paths)
            std::printf("%s\n", QFile::encodeName(path).constData());
        std::printf("\n");
    }
    return 0;
}
