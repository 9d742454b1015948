#include "core/thumbnailer.h"

#include "core/work.h"

#include <QLocale>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace Core {

namespace {

// Seconds between the Unix epoch and 1 January 2001, 00:00 UTC.
constexpr double referenceDateOffset = 978307200.0;

int defaultJobs()
{
    return std::clamp(QThread::idealThreadCount() / 2, 2, 4);
}

} // namespace

Thumbnailer::Thumbnailer(Maker maker, int jobs, QObject *parent, Work *work)
    : QObject(parent), m_maker(std::move(maker)), m_jobs(jobs > 0 ? jobs : defaultJobs()),
      m_work(work ? *work : Work::shared())
{
}

Thumbnailer::~Thumbnailer() = default;

QString Thumbnailer::cacheKey(const QString &path, std::optional<double> modifiedSeconds,
                              double size)
{
    QString seconds = QStringLiteral("0.0");
    if (modifiedSeconds && std::isfinite(*modifiedSeconds)) {
        seconds = QString::number(*modifiedSeconds, 'f', QLocale::FloatingPointShortest);
        if (!seconds.contains(QLatin1Char('.')))
            seconds += QStringLiteral(".0");
    }
    return path + QLatin1Char('|') + seconds + QLatin1Char('|') +
           QString::number(qint64(std::trunc(size)));
}

QString Thumbnailer::cacheKey(const QString &path, qint64 modifiedNanoseconds, double size)
{
    std::optional<double> seconds;
    if (modifiedNanoseconds != std::numeric_limits<qint64>::min())
        seconds = double(modifiedNanoseconds) / 1e9 - referenceDateOffset;
    return cacheKey(path, seconds, size);
}

std::optional<QImage> Thumbnailer::image(const QString &key)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end() || found->image.isNull())
        return std::nullopt;
    m_recent.splice(m_recent.begin(), m_recent, found->recent);
    return found->image;
}

bool Thumbnailer::hasFailed(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    return found != m_entries.constEnd() && found->image.isNull();
}

void Thumbnailer::request(const QString &key, const QString &path, double size)
{
    if (m_entries.contains(key) || m_underway.contains(key))
        return;
    m_underway.insert(key);
    m_queue.push_front({key, path, int(std::trunc(size)) * pixelsPerPoint, m_work.deviceOf(path)});
    while (int(m_queue.size()) > queueLimit) {
        m_underway.remove(m_queue.back().key);
        m_queue.pop_back();
    }
    // Views ask while they paint: the making starts once the paint is done, so that on
    // a small machine it does not share the processor with the rest of that paint.
    if (!std::exchange(m_startPosted, true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_startPosted = false;
                startJobs();
            },
            Qt::QueuedConnection);
}

// The newest request goes first: it is the one on screen now. A request whose disk has
// its share running waits, and those behind it for other disks go ahead.
void Thumbnailer::startJobs()
{
    for (auto next = m_queue.begin(); next != m_queue.end();) {
        if (m_running.value(next->device) >= m_jobs) {
            ++next;
            continue;
        }
        const Job job = std::move(*next);
        next = m_queue.erase(next);
        if (start(job))
            ++m_running[job.device];
        else
            QMetaObject::invokeMethod(
                this, [this, job] { finish(job, std::nullopt); }, Qt::QueuedConnection);
    }
}

// False when the disk's queue is full: the thumbnail fails as one that cannot be made.
bool Thumbnailer::start(const Job &job)
{
    auto made = std::make_shared<std::optional<QImage>>();
    return m_work.run(
        WorkShare::disk(job.path), this,
        [maker = m_maker, path = job.path, edge = job.edge, made] { *made = maker(path, edge); },
        [this, job, made] {
            if (--m_running[job.device] == 0)
                m_running.remove(job.device);
            finish(job, *made);
            startJobs();
        });
}

void Thumbnailer::finish(const Job &job, const std::optional<QImage> &image)
{
    m_underway.remove(job.key);
    store(job.key, image.value_or(QImage()));
    Q_EMIT thumbnailFinished(job.key);
}

void Thumbnailer::store(const QString &key, QImage image)
{
    Q_ASSERT(!m_entries.contains(key)); // a key under way is never asked for again
    m_recent.push_front(key);
    m_bytes += image.sizeInBytes();
    m_entries.insert(key, {std::move(image), m_recent.begin()});
    evict();
}

void Thumbnailer::evict()
{
    while (!m_recent.empty() && (int(m_entries.size()) > countLimit || m_bytes > byteLimit)) {
        const auto found = m_entries.constFind(m_recent.back());
        m_bytes -= found->image.sizeInBytes();
        m_entries.erase(found);
        m_recent.pop_back();
    }
}

} // namespace Core
