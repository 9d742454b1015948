#pragma once

#include "core/file_search.h"

#include <QObject>

#include <functional>
#include <stop_token>

namespace Core {

// Runs one file search at a time off the main thread and hands its result, once, to a
// completion on the main thread. Starting a search stops the one before, and a stopped
// search never completes, so a late result of an earlier search is never delivered.
// Each user (the browser's search, the palette's folder search) owns one and reuses
// it; a stopped runner can be started again.
class MetadataQueryRunner : public QObject
{
    Q_OBJECT
public:
    using Search = std::function<FileSearchResult(const FileSearchQuery &, std::stop_token)>;
    using Completion = std::function<void(const FileSearchResult &)>;

    // `search` defaults to searchFiles; tests pass their own.
    explicit MetadataQueryRunner(Search search = {}, QObject *parent = nullptr);
    ~MetadataQueryRunner() override;

    // Stops the running search and starts this one with its text trimmed of white
    // space. A text that is then empty completes at once with no paths and starts no
    // search.
    void start(FileSearchQuery query, Completion completion);
    void stop();
    bool isRunning() const { return m_running; }

private:
    Search m_search;
    std::stop_source m_stop;
    quint64 m_generation = 0;
    bool m_running = false;
};

} // namespace Core
