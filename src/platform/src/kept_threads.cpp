#include "platform/kept_threads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace Platform {

void keepThreadsMadeOffTheCaller(QThreadPool &pool)
{
    pool.setExpiryTimeout(-1);
    pool.start([&pool] {
        // Each holds its thread until all are made, so that none is given a second one
        // and every start makes a new thread.
        auto allMade = std::make_shared<QSemaphore>();
        for (int i = 1; i < pool.maxThreadCount(); ++i)
            pool.start([allMade] {
                allMade->acquire();
                allMade->release();
            });
        allMade->release();
    });
}

} // namespace Platform
