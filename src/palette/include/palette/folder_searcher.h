#pragma once

#include "palette/folder_index.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Palette {

// When the index of folder names is made again: it is missing, a watched folder changed
// since it was made, or it is older than a minute. Told the time, so tests move it.
class FolderIndexFreshness
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds maximumAge{60};

    bool needsBuild(Clock::time_point now) const;
    void built(Clock::time_point startedAt);
    void folderChanged() { m_changed = true; }

private:
    std::optional<Clock::time_point> m_builtAt;
    bool m_changed = false;
};

// Finds folders of the home folder by name for the palette, from its own index of
// folder names, made on a worker thread when the palette first opens and made again
// when it is stale (FolderIndexFreshness); searches run on a worker too, on the index
// of the moment. One search at a time: a new one abandons the one before, whose
// completion is never called. One for the process, made by the application.
class FolderSearcher : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<FolderIndexFreshness::Clock::time_point()>;
    using Completion = std::function<void(const QStringList &paths)>;
    static constexpr int resultLimit = 100;

    // `clock` defaults to the steady clock.
    FolderSearcher(QString root, FolderIndex::Walk walk, Clock clock = {},
                   QObject *parent = nullptr);
    ~FolderSearcher() override;

    // The palette opened: the index is made when missing or stale.
    void prepare();
    // A folder the application watches changed: the next opening makes the index anew.
    void folderChanged() { m_freshness.folderChanged(); }
    // Trims white space and line breaks; a blank text completes at once with nothing.
    // Before the first index exists the search waits for it.
    void search(const QString &text, Completion completion);

    std::shared_ptr<const FolderIndex> index() const { return m_index; }
    bool isBuilding() const { return m_building; }

Q_SIGNALS:
    void indexReady();

private:
    void startBuild();
    void run(const QString &text, Completion completion, quint64 generation);

    QString m_root;
    FolderIndex::Walk m_walk;
    Clock m_clock;
    FolderIndexFreshness m_freshness;
    std::shared_ptr<const FolderIndex> m_index;
    bool m_building = false;
    std::stop_source m_stop;
    quint64 m_generation = 0;
    // The search that waits for the first index.
    std::function<void()> m_pending;
};

} // namespace Palette
