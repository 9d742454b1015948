#pragma once

class QThreadPool;

namespace Platform {

// Makes every thread of the pool now, from one of its own threads, and keeps them for
// good. A pool makes a thread when work comes and no thread is free, on the thread that
// hands over the work, which is mostly the main one; making a thread can wait for the
// system under memory pressure, and idle threads that expire are made again later. Call
// it once, when the pool is made.
void keepThreadsMadeOffTheCaller(QThreadPool &pool);

} // namespace Platform
