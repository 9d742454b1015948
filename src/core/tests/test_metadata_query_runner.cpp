// One search at a time: a newer search or a stop silences the one before.

#include "core/metadata_query_runner.h"

#include "testsupport/background_work.h"
#include "testsupport/test_main.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

using Core::FileSearchQuery;
using Core::FileSearchResult;
using Core::MetadataQueryRunner;

namespace {

// A search that answers its text as the one path found; the text "slow" waits until
// it is stopped.
struct FakeSearch
{
    // Counts invocations of the search; it is atomic because the runner may call the search on a
    // worker thread while the test thread reads the count.
    std::atomic<int> calls = 0;

    MetadataQueryRunner::Search function()
    {
        return [this](const FileSearchQuery &query, std::stop_token stop) {
            ++calls;
            if (query.text == QStringLiteral("slow")) {
                std::mutex mutex;
                std::condition_variable_any stopped;
                std::unique_lock lock(mutex);
                // The predicate never holds, so this wait ends only when a stop is requested
                // through the stop_token; a "slow" search therefore blocks until the runner stops
                // it, and then still returns its result, which the runner must not deliver.
                stopped.wait(lock, stop, [] { return false; });
            }
            FileSearchResult result;
            // The result echoes the query text; because "  second " is delivered as "second", the
            // runner must pass trimmed text to the search.
            result.paths = {query.text};
            return result;
        };
    }
};

FileSearchQuery query(const QString &text)
{
    FileSearchQuery q;
    q.roots = {QStringLiteral("/somewhere")};
    q.text = text;
    return q;
}

} // namespace

class TestMetadataQueryRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blankTextCompletesAtOnce()
    {
        FakeSearch search;
        MetadataQueryRunner runner(search.function());
        // Seeded with a non-empty value so the comparison shows the callback really ran with an
        // empty result, rather than never running.
        QStringList delivered{QStringLiteral("unset")};
        runner.start(query(QStringLiteral(" \n\t ")),
                     [&](const FileSearchResult &r) { delivered = r.paths; });
        // Whitespace-only text is answered inside start itself, with an empty result, without
        // calling the search and without leaving anything running.
        QCOMPARE(delivered, QStringList());
        QCOMPARE(search.calls.load(), 0);
        QVERIFY(!runner.isRunning());
    }

    void onlyTheNewestSearchCompletes()
    {
        FakeSearch search;
        MetadataQueryRunner runner(search.function());
        QStringList delivered;
        const auto record = [&](const FileSearchResult &r) { delivered += r.paths; };
        runner.start(query(QStringLiteral("slow")), record);
        // Starting this search while "slow" is still blocked must stop the first one; once
        // released, the first returns "slow", which has to be dropped.
        runner.start(query(QStringLiteral("  second ")), record);
        VEL_TRY_COMPARE(delivered, QStringList{QStringLiteral("second")});
        // Waiting for every worker task, then flushing queued events, gives a late "slow"
        // completion every chance to show up before the final comparison.
        QVERIFY(TestSupport::waitForBackgroundWork());
        QCoreApplication::processEvents();
        QCOMPARE(delivered, QStringList{QStringLiteral("second")});
        // Both searches were called, so the first was silenced after it ran, not skipped.
        QCOMPARE(search.calls.load(), 2);
    }

    void stoppedSearchNeverCompletes()
    {
        FakeSearch search;
        MetadataQueryRunner runner(search.function());
        int completions = 0;
        runner.start(query(QStringLiteral("slow")),
                     [&](const FileSearchResult &) { ++completions; });
        QVERIFY(runner.isRunning());
        // Stopping releases the blocked wait; the search then returns a result, and the count of
        // zero below shows that result is discarded.
        runner.stop();
        QVERIFY(TestSupport::waitForBackgroundWork());
        QCoreApplication::processEvents();
        QCOMPARE(completions, 0);
        QVERIFY(!runner.isRunning());
    }
};

VEL_TEST_MAIN_CORE(TestMetadataQueryRunner)
#include "test_metadata_query_runner.moc"
