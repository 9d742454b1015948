#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <optional>

namespace Core {

class Work;

// The process's thumbnails: made in the background, a few at once per disk, kept in
// memory for every view that shows the same file version at the same size, and
// remembered as failed when none can be made, so that the file's icon stays without
// asking again. Made once by the application and shared by the browsers and the remote
// previews; main thread, apart from the maker, which runs on the file's disk's threads
// of the work object.
class Thumbnailer : public QObject
{
    Q_OBJECT
public:
    // Makes a thumbnail of a file that fits into a square of the given pixel edge, or
    // none. Runs on worker threads, several at once.
    using Maker = std::function<std::optional<QImage>(const QString &path, int edge)>;

    // Entries kept, and the pixel bytes they may hold together (the larger gallery
    // pictures would otherwise let 2000 entries grow to gigabytes). 64 megabytes hold
    // several screens of every view mode, the gallery's large pictures among them; what
    // a view shows again after that is made again, in the background.
    static constexpr int countLimit = 2000;
    static constexpr qint64 byteLimit = qint64(64) << 20;
    // Requests waiting for a thread; older ones beyond this are dropped first, since
    // the views asked for them before scrolling on.
    static constexpr int queueLimit = 256;
    // Pixels per point of the size asked for, so pictures stay sharp on dense screens.
    static constexpr int pixelsPerPoint = 2;

    // `jobs` made at once per disk at most (default: half the cores, from 2 to 4): files
    // on a disk that stopped answering hold up only those of that disk. Without `work`,
    // Work::shared().
    explicit Thumbnailer(Maker maker, int jobs = 0, QObject *parent = nullptr,
                         Work *work = nullptr);
    // Thumbnails still being made are not waited for; they hold the maker themselves.
    ~Thumbnailer() override;

    // One file version at one size: the path, "|", the modification time in seconds
    // since 1 January 2001 in its shortest form ("0.0" without one), "|", and the size
    // in points, truncated.
    static QString cacheKey(const QString &path, std::optional<double> modifiedSeconds,
                            double size);
    static QString cacheKey(const QString &path, qint64 modifiedNanoseconds, double size);

    // The thumbnail kept under `key`, or none (also while it is being made).
    std::optional<QImage> image(const QString &key);
    bool hasFailed(const QString &key) const;
    // Asks for the thumbnail of `path` under `key` at `size` points. Nothing happens
    // when the key is known (made or failed) or already on its way; thumbnailFinished
    // follows once it is made or has failed.
    void request(const QString &key, const QString &path, double size);
    int count() const { return int(m_entries.size()); }
    // The pixel bytes of the thumbnails kept.
    qint64 bytes() const { return m_bytes; }
    // Requests waiting or being made.
    int pending() const { return int(m_underway.size()); }

Q_SIGNALS:
    void thumbnailFinished(const QString &key);

private:
    struct Job
    {
        QString key;
        QString path;
        int edge = 0;
        std::uint64_t device = 0;
    };
    struct Entry
    {
        QImage image; // null: no thumbnail could be made
        std::list<QString>::iterator recent;
    };

    void startJobs();
    bool start(const Job &job);
    void finish(const Job &job, const std::optional<QImage> &image);
    void store(const QString &key, QImage image);
    void evict();

    Maker m_maker;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_recent; // most recently used first
    qint64 m_bytes = 0;
    std::deque<Job> m_queue;             // newest at the front
    QSet<QString> m_underway;            // queued or running
    QHash<std::uint64_t, int> m_running; // by device
    bool m_startPosted = false;
    int m_jobs;
    Work &m_work;
};

} // namespace Core
