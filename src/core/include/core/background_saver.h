#pragma once

#include "core/result.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace Core {

// Saves one file of our own off the main thread, on the threads of the file's disk, so
// that the window never waits for the disk: a flush under disk pressure takes seconds.
// The owner hands over the file's whole new content each time. Content that has not
// started to be written when newer content comes is replaced by it, so a burst of
// changes costs one write, no two writes of the file ever run at once, and the newest
// content is always the one that lands. Owned by the store whose file it writes; when it
// goes (at the latest when the application quits) it waits for the last write, within a
// bound, and otherwise lets that write finish by itself.
class BackgroundSaver
{
public:
    // Writes the content whole or fails. It runs on the saver's thread, also after the
    // saver is gone, so it uses only what it holds by value.
    using Write = std::function<Result<void>(const QByteArray &content)>;
    // How the write that took the content ended: the write of that content, or of newer
    // content that replaced it before it was written. Called on the main thread, unless
    // `context` is gone by then.
    using Done = std::function<void(const Result<void> &written)>;

    // How long the saver waits for its last write when it goes.
    static constexpr std::chrono::milliseconds lastWriteBound{5000};

    // `path` is the file written: its disk's threads write it (the processor's, empty).
    BackgroundSaver(Write write, QObject *context, QString path = {});
    ~BackgroundSaver();
    BackgroundSaver(const BackgroundSaver &) = delete;
    BackgroundSaver &operator=(const BackgroundSaver &) = delete;

    // Hands the content to the saver's thread and returns at once.
    void save(QByteArray content, Done done = {});
    // Waits until everything handed over is written, at most `bound`: the result of the
    // last write, or ETIMEDOUT while a write is still under way.
    Result<void> waitUntilSaved(std::chrono::milliseconds bound = lastWriteBound);
    // True from save() until the content is written.
    bool isSaving() const;

private:
    struct State;
    // Writes what is handed over until nothing is left, on the saver's thread.
    static void writeInTurn(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
};

} // namespace Core
