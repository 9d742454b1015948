#include "palette/folder_searcher.h"

#include "core/work.h"

#include <QPointer>

namespace Palette {

bool FolderIndexFreshness::needsBuild(Clock::time_point now) const
{
    return !m_builtAt || m_changed || now - *m_builtAt >= maximumAge;
}

void FolderIndexFreshness::built(Clock::time_point startedAt)
{
    m_builtAt = startedAt;
    m_changed = false;
}

FolderSearcher::FolderSearcher(QString root, FolderIndex::Walk walk, Clock clock, QObject *parent)
    : QObject(parent), m_root(std::move(root)), m_walk(std::move(walk)),
      m_clock(clock ? std::move(clock) : Clock(&FolderIndexFreshness::Clock::now))
{
}

// A walk still running stops soon; its thread holds its own copies of what it uses.
FolderSearcher::~FolderSearcher()
{
    m_stop.request_stop();
}

void FolderSearcher::prepare()
{
    if (!m_building && m_freshness.needsBuild(m_clock()))
        startBuild();
}

void FolderSearcher::startBuild()
{
    m_building = true;
    const auto startedAt = m_clock();
    // A change seen from here on belongs to the next index: the walk may have passed it.
    m_freshness.built(startedAt);
    using Index = std::shared_ptr<const FolderIndex>;
    const auto built = [this](Index index) {
        m_building = false;
        if (index)
            m_index = std::move(index);
        Q_EMIT indexReady();
        if (auto pending = std::exchange(m_pending, {}))
            pending();
    };
    // The walk goes on the threads of the root's disk; refused, no index is built now.
    if (!Core::Work::shared().ask<Index>(
            Core::WorkShare::disk(m_root), this,
            [root = m_root, walk = m_walk, stop = m_stop.get_token()] {
                return FolderIndex::build(root, walk, stop);
            },
            built, [built] { built(nullptr); }))
        built(nullptr);
}

void FolderSearcher::search(const QString &text, Completion completion)
{
    const quint64 generation = ++m_generation;
    m_pending = {};
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        completion({});
        return;
    }
    prepare();
    if (!m_index && m_building) {
        m_pending = [this, trimmed, completion = std::move(completion), generation] {
            run(trimmed, completion, generation);
        };
        return;
    }
    run(trimmed, std::move(completion), generation);
}

void FolderSearcher::run(const QString &text, Completion completion, quint64 generation)
{
    if (generation != m_generation)
        return;
    if (!m_index) {
        completion({});
        return;
    }
    // The processor's share never refuses.
    (void)Core::Work::shared().ask<QStringList>(
        Core::WorkShare::cpu(), this,
        [index = m_index, text] { return index->search(text, resultLimit); },
        [this, generation, completion = std::move(completion)](const QStringList &found) {
            if (generation == m_generation)
                completion(found);
        });
}

} // namespace Palette
