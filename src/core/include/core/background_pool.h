#pragma once

class QThreadPool;

namespace Core {

// The pool that runs the program's own work off the main thread: listings, pictures,
// searches, the font list. Qt's global pool is left to Qt itself, whose painting splits
// large fills across it and waits for the pieces: behind a folder's listing in the same
// pool, a paint would wait for the listing. As many threads as the global pool; made on
// first use, from any thread.
QThreadPool &backgroundPool();

} // namespace Core
