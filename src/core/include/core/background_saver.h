#pragma once

#include "core/result.h"

#include <QByteArray>

#include <functional>
#include <memory>

class QObject;

namespace Core {

// Saves one file of our own off the main thread, on the threads of the file's disk, so
// that the window never waits for the disk: a flush under disk pressure takes seconds.
// The owner hands over the file's whole new content each time. Content that has not
// started to be written when newer content comes is replaced by it, so a burst of
// changes costs one write, no two writes of the file ever run at once, and the newest
// content is always the one that lands. The savers of one file (a store made again while
// the write of the one before still runs) take turns, in the order the contents were
// handed over. Owned by the store whose file it writes; when it goes it waits for
// nothing: the write under way and the content not yet started go on by themselves,
// with what they hold by value, and a read of the file through waitForWrites() comes
// after them.
//
// Quitting waits for no disk: once the application quits (quitting()), the content not
// yet written when the application ends (handOverAtQuit(), also that of savers gone
// whose writes still run, or the saver going) is handed to a writer that outlives the
// application (Platform::writeWhenLetGo), which writes it once the application has
// ended. While the application quits, each file with content still to write holds its
// lock (Platform::holdLastWriteLock) until that content is written or handed over, so
// that a start meanwhile reads the file only after it; a file with nothing left to
// write holds nothing, and such a start reads it at once.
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
    // A step that follows the write of a content, on the saver's thread, once that
    // content or newer content that replaced it is written, also after the saver is gone
    // (so it uses only what it holds by value); never after a failed write, nor for
    // content handed over at quit.
    using Then = std::function<void()>;

    // `path` is the file written: its disk's threads write it (the processor's, empty),
    // and the savers of the same path take turns.
    BackgroundSaver(Write write, QObject *context, QString path = {});
    ~BackgroundSaver();
    BackgroundSaver(const BackgroundSaver &) = delete;
    BackgroundSaver &operator=(const BackgroundSaver &) = delete;

    // Hands the content to the saver's thread and returns at once.
    void save(QByteArray content, Done done = {}, Then then = {});
    // True from save() until the content is written.
    bool isSaving() const;
    // Waits, without a bound, until everything handed over so far is written, and gives
    // the result of the last write. For tests: the application's main thread never waits
    // for a disk.
    Result<void> waitUntilSaved();
    // Waits, without a bound, until the content handed to every saver of `path` so far is
    // written (or handed over at quit), and gives the result of the file's last write
    // (success when no saver of the file and no write of it is left). A
    // thread that reads one of our files calls it first, so that it reads what this
    // process wrote last; never the main thread, whose reads it would hold.
    static Result<void> waitForWrites(const QString &path);

    // From now on the application is quitting: content saved to a saver whose content
    // was handed over goes straight to a writer of its own, which writes after the one
    // before it, and each file with content still to write holds its lock until it is
    // written or handed over. Never waits.
    static void quitting();
    static bool isQuitting();
    // For tests that play a quit in a process that goes on: the savers write themselves
    // again.
    static void quittingEnded();
    // Hands the newest content not yet written of every file, also of savers gone whose
    // writes still run, to a writer that outlives the application, and returns at once;
    // the savers write nothing more themselves. True when anything was handed over: the
    // process then ends with Platform::letLastWritesStart() as the last thing before it.
    static bool handOverAtQuit();

    // What the savers of one file and their writes share.
    struct State;
    // Where a saver's results go, while it lives.
    struct Owner;

private:
    // Writes what is handed over until nothing is left, on the saver's thread.
    static void writeInTurn(const std::shared_ptr<State> &state);
    // Hands what the state has not written to a writer; true when there was any.
    static bool handOver(State &state);

    Write m_write;
    std::shared_ptr<Owner> m_owner;
    std::shared_ptr<State> m_state;
};

} // namespace Core
