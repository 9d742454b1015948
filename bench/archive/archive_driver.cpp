// Compresses one item or expands one archive as Velmora does, for bench_archive:
//   bench_archive_driver compress ITEM
//   bench_archive_driver expand ARCHIVE
// Prints the path it made; exits 1 when it failed.

#include "core/archives.h"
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
    const QByteArray mode = argv[1];
    const QString path = QFile::decodeName(argv[2]);
    Core::Result<QString> made = Core::fail(QStringLiteral("unknown mode"));
    if (mode == "compress") {
        made = Core::Archives::makeZipArchive(*fileSystem, {path}, QStringLiteral("Archive.zip"));
    } else if (mode == "expand") {
        const Core::Archives::ExpansionOutcome outcome =
            Core::Archives::extractZipArchive(*fileSystem, path);
        made = outcome ? Core::Result<QString>(outcome.expansion->folder)
                       : Core::Result<QString>(Core::fail(outcome.error.message));
    }
    if (!made) {
        std::fprintf(stderr, "%s\n", qPrintable(made.error().message));
        return 1;
    }
    std::printf("%s\n", QFile::encodeName(*made).constData());
    return 0;
}
