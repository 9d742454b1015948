// Builds the palette's index of folder names below ROOT on a worker thread, as the
// application does when the palette first opens, and prints the number of folders, as
// `find ROOT -type d | wc -l` prints its count (which includes ROOT itself). With
// "--report" it prints to standard error the index's bytes per folder and the longest
// the main thread went without running its event loop while the index was made.
//
// Usage: bench_palette_index ROOT [--report]

#include "palette/folder_searcher.h"
#include "platform/folder_walk.h"
#include "platform/path_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_palette_index ROOT [--report]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const bool report = argc > 2 && std::strcmp(argv[2], "--report") == 0;
    Palette::FolderSearcher searcher(Platform::PathCodec::decode(QByteArray(argv[1])),
                                     &Platform::walkFolders);
    // A tick every 5 ms: a late tick is the main thread held up.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    QObject::connect(&searcher, &Palette::FolderSearcher::indexReady, &app, [&] {
        const auto index = searcher.index();
        std::printf("%lld\n", static_cast<long long>(index ? index->size() + 1 : 0));
        if (report && index && index->size() > 0)
            std::fprintf(stderr, "%.1f bytes per folder, main thread held up at most %lld ms\n",
                         double(index->memoryUsage()) / double(index->size()),
                         static_cast<long long>(longestGapMs));
        app.quit();
    });
    sinceTick.start();
    tick.start();
    searcher.prepare();
    return app.exec();
}
