// Compares two folder trees as the comparison sheet does and prints one line for each
// file that differs or is on one side only, as `diff -rq` does.
//
// Usage: bench_compare_folders_driver LEFT RIGHT [THREADS]
//   THREADS  how many files are compared at once; 0 (the default) for one per processor

#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "tools/diff_engine.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_compare_folders_driver LEFT RIGHT [THREADS]\n");
        return 2;
    }
    const auto rows = Tools::folderDiff(
        *Platform::makeLocalFileSystem(), Platform::PathCodec::decode(QByteArray(argv[1])),
        Platform::PathCodec::decode(QByteArray(argv[2])), argc > 3 ? std::atoi(argv[3]) : 0);
    QByteArray out;
    for (const Tools::FolderDiffEntry &row : rows) {
        if (row.status == Tools::FolderDiffStatus::Identical)
            continue;
        out += Platform::PathCodec::encode(row.relativePath);
        out += '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return out.isEmpty() ? 0 : 1;
}
