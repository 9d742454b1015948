/*
 * Connects the browser to background work: running a step after pending paints, handing work to a
 * worker or to the shared per-disk work queue, and fallbacks for BrowserServices callbacks left
 * unset. readDisk and askDisk prefer the service's own callback; otherwise readDisk runs the work
 * in the background and askDisk runs it at once on the calling thread. setDiskReaders fills the
 * listing, tag, name, search and free-space callbacks with lambdas holding pointers to the given
 * file system and attributes, so those objects must outlive the services. The shared stop_token is
 * passed to the listings so they can stop when the app quits.
 */
#include "browser/browser_services.h"

#include "core/background_pool.h"
#include "core/file_item.h"
#include "core/file_tags.h"
#include "core/localized_text.h"
#include "core/logging.h"
#include "core/work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStorageInfo>

namespace Browser {

namespace {

std::optional<qint64> volumeFreeSpace(const QString &folder)
{
    // Returns nullopt when the volume is invalid or reports a negative count, so callers show no
    // free space rather than a bad number.
    const QStorageInfo volume(folder);
    if (!volume.isValid())
        return std::nullopt;
    const qint64 free = volume.bytesAvailable();
    return free >= 0 ? std::optional(free) : std::nullopt;
}

// Receives the posted event of runAfterPendingPaints; a child of the context, so that
// the step goes with it.
class PendingPaintsStep : public QObject
{
public:
    // Parented to the context, so destroying the context also destroys a step that has not yet
    // run.
    PendingPaintsStep(QObject *context, std::function<void()> step)
        : QObject(context), m_step(std::move(step))
    {
    }

    bool event(QEvent *event) override
    {
        // Only the User event posted by runAfterPendingPaints runs the step; any other event goes
        // to QObject.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // The step is moved out before delete this, since deletion destroys m_step; it then runs
        // with the object gone, so it can run only once.
        const std::function<void()> step = std::move(m_step);
        delete this;
        step();
        return true;
    }

private:
    std::function<void()> m_step;
};

} // namespace

void runAfterPendingPaints(QObject *context, std::function<void()> step)
{
    // Posted one below low priority, so events of higher priority already queued are delivered
    // before the step.
    QCoreApplication::postEvent(new PendingPaintsStep(context, std::move(step)),
                                new QEvent(QEvent::User), Qt::LowEventPriority - 1);
}

void runOnWorker(QObject *context, std::function<void()> work, std::function<void()> done)
{
    Core::runInBackground(context, std::move(work), std::move(done));
}

bool readDiskOnWorker(const QString &path, QObject *context, std::function<void()> work,
                      std::function<void()> done, std::function<void()> refused)
{
    // Captures the path by value, as the warning may be logged later from the refusal callback.
    const auto logRefusal = [path] {
        qCWarning(lcFiles) << "too much work waits for the disk of" << path << "; not read";
    };
    // True when the disk's share of the shared queue took the work; a later refusal logs and calls
    // refused. On immediate refusal only the warning is logged, refused is not called, and the
    // caller learns of it from the false result.
    if (Core::Work::shared().run(Core::WorkShare::disk(path), context, std::move(work),
                                 std::move(done), [logRefusal, refused = std::move(refused)] {
                                     logRefusal();
                                     refused();
                                 }))
        return true;
    logRefusal();
    return false;
}

void whenDiskHasRoom(const QString &path, QObject *context, std::function<void()> room)
{
    Core::Work::shared().whenRoom(Core::WorkShare::disk(path), context, std::move(room));
}

bool readDisk(const BrowserServices &services, const QString &path, QObject *context,
              std::function<void()> work, std::function<void()> done, std::function<void()> refused)
{
    // Without a readDisk callback the work goes to runInBackground and is never refused, so true
    // is returned.
    if (services.readDisk)
        return services.readDisk(path, context, std::move(work), std::move(done),
                                 std::move(refused));
    services.runInBackground(context, std::move(work), std::move(done));
    return true;
}

QString diskBusyText(const QString &path)
{
    return Core::localizedText(
        QStringLiteral("「{0}」のディスクには待っている作業が多すぎます。ディスクが応答してから、"
                       "もう一度お試しください。"),
        QStringLiteral("Too much work is waiting for the disk of “{0}”. Try again once the "
                       "disk answers."),
        path);
}

void askDisk(const BrowserServices &services, const QString &path, QObject *context,
             std::function<void()> work, std::function<void()> done)
{
    if (services.askDisk)
        return services.askDisk(path, context, std::move(work), std::move(done));
    // With no askDisk callback, work and then done run synchronously before askDisk returns.
    work();
    done();
}

void setDiskReaders(BrowserServices &services, Platform::FileSystem &fileSystem,
                    Platform::ExtendedAttributes &attributes, std::stop_token quitting)
{
    services.lister = [fs = &fileSystem, xattr = &attributes,
                       quitting](const QString &folder, bool showHidden,
                                 const QList<Core::FileItem> &previous) {
        return Core::FileItem::list({*fs, *xattr}, folder, showHidden, previous, quitting);
    };
    services.listEntries = [fs = &fileSystem, xattr = &attributes,
                            quitting](const QString &folder, bool showHidden,
                                      const QList<Core::FileItem> &previous, qsizetype &unread) {
        QList<Core::FileItem> items =
            Core::FileItem::listEntries({*fs, *xattr}, folder, showHidden, quitting);
        // Entries are listed without tags; unread takes the count that lendTagsInto returns given
        // the previous listing.
        unread = Core::FileTags::lendTagsInto(items, previous);
        return items;
    };
    services.readTags = [xattr = &attributes](QList<Core::FileItem> &items,
                                              const QList<Core::FileItem> &previous) {
        Core::FileTags::readTagsInto(items, *xattr, previous);
    };
    services.listNames = [fs = &fileSystem](const QString &folder, bool showHidden,
                                            const Core::FileSortOrder &order,
                                            qsizetype statusRows) {
        return Core::FileItem::listNames(*fs, folder, showHidden, order, statusRows);
    };
    services.searchItems = [fs = &fileSystem, xattr = &attributes](
                               const Core::FileSearchQuery &query, std::stop_token stop) {
        // A stop request while the found paths become items discards the partial results and
        // reports cancelled with limitReached false.
        const Core::FileSearchResult found = Core::searchFiles(query, stop);
        FoundItems result{{}, found.limitReached, found.cancelled};
        for (const QString &path : found.paths) {
            if (stop.stop_requested())
                return FoundItems{{}, false, true};
            result.items.append(Core::FileItem::fromPath({*fs, *xattr}, path));
        }
        return result;
    };
    // A plain function, so it needs neither the file system nor the attributes.
    services.freeSpace = &volumeFreeSpace;
}

} // namespace Browser
