// A command-line stand-in for the browser's listing, so that it can be timed as a whole
// process beside `find DIR -mindepth 1 -maxdepth 1 -printf '%s %T@ %p\n'`: it lists the
// folder into records as the browser does (names, status, kinds, sorted by name) and
// prints for each what find prints, size, modification time and path. Its start-up,
// the listing, the printing and the freeing are all in the time.
//
// Usage: bench_list_driver FOLDER [--twice]
//   --twice  lists the folder twice and prints the processor time of each listing to
//            standard error, then the page faults of each (the first listing of a
//            process against a repeat, both after the tables a listing needs are made).

#include "core/file_item.h"
#include "platform/extended_attributes.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <type_traits>

namespace {

long pageFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double cpuMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Appends a number in decimal, without the locale machinery of printf.
char *putNumber(char *to, quint64 value, int minimumDigits = 1)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 || n < minimumDigits);
    while (n > 0)
        *to++ = digits[--n];
    return to;
}

// The path's bytes: the folder's, then the name's, written as they are when the name is
// ASCII (as nearly every name is), else through the path codec.
void appendPath(QByteArray &out, const QByteArray &folder, const Core::FileItem &item)
{
    const QAnyStringView name = item.fileNameView();
    // A record keeps an ASCII name a byte a character: those are the name's bytes.
    const bool narrow =
        name.visit([](auto view) { return std::is_same_v<decltype(view), QLatin1String>; });
    if (narrow) {
        out += folder;
        out.append(static_cast<const char *>(name.data()), name.size());
    } else {
        out += Platform::PathCodec::encode(item.path());
    }
}

// "size seconds.fraction path" as find's "%s %T@ %p" gives it (ten digits of fraction),
// written in pieces of 64 KiB as find's buffered output writes them, so that the
// printing holds no copy of the listing.
void print(const QList<Core::FileItem> &items, const QByteArray &folder)
{
    constexpr qsizetype piece = 64 * 1024;
    QByteArray out;
    out.reserve(piece + 4096);
    char number[64];
    for (const Core::FileItem &item : items) {
        char *to = putNumber(number, quint64(std::max<qint64>(item.sizeForSort(), 0)));
        *to++ = ' ';
        const qint64 modified = std::max<qint64>(item.modifiedForSort(), 0);
        to = putNumber(to, quint64(modified / 1000000000));
        *to++ = '.';
        to = putNumber(to, quint64(modified % 1000000000), 9);
        *to++ = '0';
        *to++ = ' ';
        out.append(number, to - number);
        appendPath(out, folder, item);
        out += '\n';
        if (out.size() >= piece) {
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            out.resize(0);
        }
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_list_driver FOLDER [--twice]\n");
        return 2;
    }
    const bool twice = argc > 2 && std::strcmp(argv[2], "--twice") == 0;
    const QString folder = Platform::PathCodec::decode(QByteArray(argv[1]));
    const auto fileSystem = Platform::makeLocalFileSystem();
    const auto attributes = Platform::makeLinuxExtendedAttributes();
    const Core::FileItem::Services services{*fileSystem, *attributes};
    // The tables every listing needs, made once per process as the application does
    // while it builds its window.
    Core::FileItem::prepareListing();
    // Hidden entries too, as find lists them.
    double before = cpuMilliseconds();
    long faultsBefore = pageFaults();
    QList<Core::FileItem> items = Core::FileItem::listEntries(services, folder, true);
    const double first = cpuMilliseconds() - before;
    const long firstFaults = pageFaults() - faultsBefore;
    if (twice) {
        items = {};
        before = cpuMilliseconds();
        faultsBefore = pageFaults();
        items = Core::FileItem::listEntries(services, folder, true);
        const double second = cpuMilliseconds() - before;
        std::fprintf(stderr, "%.3f %.3f %ld %ld\n", first, second, firstFaults,
                     pageFaults() - faultsBefore);
    }
    // The folder as given, with one "/" before the names, as find writes it.
    QByteArray prefix(argv[1]);
    if (!prefix.endsWith('/'))
        prefix += '/';
    print(items, prefix);
    return items.isEmpty() ? 1 : 0;
}
