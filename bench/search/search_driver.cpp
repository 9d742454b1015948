// A command-line stand-in for the browser's search, so that it can be timed as a whole
// process beside `find -iname`, `grep -rli` and `rg -il`: it searches as the browser
// does and prints the paths found, one a line, as those tools do.
//
// Usage: bench_search_driver name|content TEXT ROOT [THREADS]
//   name     names of files and folders (as `find ROOT -iname '*TEXT*'`)
//   content  names and the text of text files (as `grep -rli TEXT ROOT`)
//   THREADS  how many threads walk the tree; 0 (the default) for one per processor

#include "core/file_search.h"
#include "platform/path_codec.h"

#include <QByteArray>
#include <QString>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 4 || (std::strcmp(argv[1], "name") != 0 && std::strcmp(argv[1], "content") != 0)) {
        std::fprintf(stderr, "usage: bench_search_driver name|content TEXT ROOT [THREADS]\n");
        return 2;
    }
    Core::FileSearchQuery query;
    query.match = std::strcmp(argv[1], "name") == 0 ? Core::FileSearchMatch::Name
                                                    : Core::FileSearchMatch::NameOrContent;
    query.text = QString::fromUtf8(argv[2]);
    query.roots = {Platform::PathCodec::decode(QByteArray(argv[3]))};
    query.threads = argc > 4 ? std::atoi(argv[4]) : 0;
    // The tools list every match, so this does too.
    query.limit = INT_MAX;
    const Core::FileSearchResult result = Core::searchFiles(query);
    QByteArray out;
    for (const QString &path : result.paths) {
        out += Platform::PathCodec::encode(path);
        out += '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return result.paths.isEmpty() ? 1 : 0;
}
