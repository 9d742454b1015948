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
// goes it waits for the last write, within a bound, and otherwise lets that write finish
// by itself. Once a wait on a disk has run out, no later wait for a file on that disk
// waits at all until a write there ends.
//
// Quitting waits for no disk: once the application quits (quitting()), no wait waits,
// and the content not yet written when the application ends (handOverAtQuit(), or the
// saver going) is handed to a writer that outlives the application
// (Platform::writeWhenLetGo), which writes it once the application has ended.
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
    // last write, or ETIMEDOUT while a write is still under way (at once when a wait on
    // the file's disk ran out before and nothing was written there since).
    Result<void> waitUntilSaved(std::chrono::milliseconds bound = lastWriteBound);
    // True from save() until the content is written.
    bool isSaving() const;

    // From now on the application is quitting: no wait for a write waits, and content
    // saved to a saver whose content was handed over goes straight to a writer of its
    // own, which writes after the one before it.
    static void quitting();
    static bool isQuitting();
    // For tests that play a quit in a process that goes on: the waits wait again.
    static void quittingEnded();
    // Hands the newest content not yet written of every saver of a file to a writer that
    // outlives the application, and returns at once; the savers write nothing more
    // themselves. True when anything was handed over: the process then ends with
    // Platform::letLastWritesStart() as the last thing before it.
    static bool handOverAtQuit();

    // What a saver and its writes share; the savers that live are known by it.
    struct State;

private:
    // Writes what is handed over until nothing is left, on the saver's thread.
    static void writeInTurn(const std::shared_ptr<State> &state);
    // Hands what the state has not written to a writer; true when there was any.
    static bool handOver(State &state);

    std::shared_ptr<State> m_state;
};

} // namespace Core
