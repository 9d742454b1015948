// The program's own background work runs beside Qt's global pool, never behind it: Qt
// splits a paint's large fills across that pool and waits for the pieces, so a paint
// must not queue behind a listing, and a listing must not wait for Qt's work either.

#include "browser/browser_services.h"
#include "core/metadata_query_runner.h"
#include "testsupport/test_main.h"

#include <QSemaphore>
#include <QThreadPool>

#include <functional>

namespace {

// Starts some background work in `context`; `done` runs on the main thread once it ended.
using Starter = std::function<void(QObject &context, std::function<void()> done)>;

} // namespace

Q_DECLARE_METATYPE(Starter)

class TestBackgroundWork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void finishesWhileQtsPoolIsBusy_data()
    {
        QTest::addColumn<Starter>("start");
        QTest::newRow("worker") << Starter([](QObject &context, std::function<void()> done) {
            Browser::runOnWorker(
                &context, [] {}, std::move(done));
        });
        QTest::newRow("metadata query")
            << Starter([](QObject &context, std::function<void()> done) {
                   auto *runner = new Core::MetadataQueryRunner(
                       [](const Core::FileSearchQuery &, std::stop_token) {
                           return Core::FileSearchResult{};
                       },
                       &context);
                   Core::FileSearchQuery query;
                   query.roots = {QStringLiteral("/somewhere")};
                   query.text = QStringLiteral("report");
                   runner->start(
                       query, [done = std::move(done)](const Core::FileSearchResult &) { done(); });
               });
    }

    void finishesWhileQtsPoolIsBusy()
    {
        QFETCH(Starter, start);
        QThreadPool *qtPool = QThreadPool::globalInstance();
        QSemaphore release;
        const int held = qtPool->maxThreadCount();
        for (int i = 0; i < held; ++i)
            qtPool->start([&release] { release.acquire(); });

        QObject context;
        bool done = false;
        start(context, [&done] { done = true; });
        const bool finished = TestSupport::waitFor([&done] { return done; });
        release.release(held);
        qtPool->waitForDone();
        QVERIFY(finished);
    }
};

VEL_TEST_MAIN_CORE(TestBackgroundWork)
#include "test_background_work.moc"
