// Sorts 100,000 records by each column of the list view, both directions, and prints
// how many records a second each sort handles.

#include "../support/bench_rounds.h"
#include "core/file_item.h"
#include "core/file_sort_order.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

namespace {

constexpr int itemCount = 100000;

// Records are drawn from a fixed seed, so every run sorts the same 100,000 records and runs can be
// compared.
QList<Core::FileItem> syntheticItems()
{
    QRandomGenerator random(42);
    const QStringList kinds{QStringLiteral("Folder"), QStringLiteral("PDF document"),
                            QStringLiteral("JPEG image"), QStringLiteral("plain text document"),
                            QStringLiteral("Markdown document")};
    const QStringList stems{QStringLiteral("Report"), QStringLiteral("photo"),
                            QStringLiteral("Notes"),  QStringLiteral("invoice"),
                            QStringLiteral("Résumé"), QStringLiteral("写真")};
    QList<Core::FileItem> items;
    items.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i) {
        Core::FileItem::Fields f;
        // Six stems and numbers below 100,000 give repeated names, and the accented and non-Latin
        // stems exercise sorting beyond plain ASCII.
        f.fileName = stems[random.bounded(int(stems.size()))] + QLatin1Char(' ') +
                     QString::number(random.bounded(100000)) + QStringLiteral(".dat");
        f.name = f.fileName;
        f.path = QStringLiteral("/bench/") + f.fileName;
        // About one record in ten is a folder; folders get size -1 rather than a byte count.
        f.isDirectory = random.bounded(10) == 0;
        f.size = f.isDirectory ? -1 : qint64(random.bounded(1 << 30));
        // A draw below 2^30 times 10^9 stays below about 1.07e18, inside the qint64 range.
        f.modified = qint64(random.bounded(1 << 30)) * 1000000000LL;
        f.created = qint64(random.bounded(1 << 30)) * 1000000000LL;
        f.kind = kinds[random.bounded(int(kinds.size()))];
        items.append(Core::FileItem(f));
    }
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The load summary printed at the end covers the span from here, record generation included.
    const Bench::LoadSpan load;
    const QList<Core::FileItem> items = syntheticItems();
    const struct
    {
        const char *name;
        Core::FileSortColumn column;
    } columns[] = {{"name", Core::FileSortColumn::Name},
                   {"modified", Core::FileSortColumn::Modified},
                   {"created", Core::FileSortColumn::Created},
                   {"size", Core::FileSortColumn::Size},
                   {"kind", Core::FileSortColumn::Kind}};
    for (const auto &column : columns) {
        for (bool ascending : {true, false}) {
            // Each sort works on its own copy of the generated order, so the descending sort does
            // not start from the ascending result.
            QList<Core::FileItem> copy = items;
            QElapsedTimer timer;
            timer.start();
            Core::sortFileItems(copy, Core::FileSortComparator{column.column, ascending});
            // Rate is records over seconds: a sort taking 50 ms gives 100,000 / 0.05 = 2,000,000
            // items/s.
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            std::printf("%-9s %-10s %10.0f items/s  (%.1f ms)\n", column.name,
                        ascending ? "ascending" : "descending", itemCount / seconds,
                        seconds * 1000);
        }
    }
    std::printf("%d processor(s) as given, not pinned; %s\n", Bench::processorsNow(),
                load.text().constData());
    return 0;
}
