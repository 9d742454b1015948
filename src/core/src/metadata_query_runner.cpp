/*
 * Runs one file search at a time as shared work and hands its result to a completion. Each start
 * stops the previous search and takes a new generation number; a result whose generation is no
 * longer current, or that arrives after stop, is dropped.
 */
#include "core/metadata_query_runner.h"

#include "core/work.h"

#include <memory>

namespace Core {

MetadataQueryRunner::MetadataQueryRunner(Search search, QObject *parent)
    : QObject(parent), m_search(std::move(search))
{
    if (!m_search)
        m_search = [](const FileSearchQuery &query, std::stop_token stop) {
            return searchFiles(query, std::move(stop));
        };
}

MetadataQueryRunner::~MetadataQueryRunner()
{
    stop();
}

void MetadataQueryRunner::start(FileSearchQuery query, Completion completion)
{
    stop();
    query.text = query.text.trimmed();
    // A blank query completes at once with an empty result and starts no work; the previous search
    // is already stopped.
    if (query.text.isEmpty()) {
        completion({});
        return;
    }
    m_running = true;
    const quint64 generation = ++m_generation;
    // A fresh source is needed because stop() requested a stop on the old one, whose tokens would
    // cancel the new search at once.
    m_stop = std::stop_source();
    // The walk goes on the threads of its first root's disk.
    const WorkShare share =
        query.roots.isEmpty() ? WorkShare::cpu() : WorkShare::disk(query.roots.first());
    const auto finished = [this, generation,
                           completion = std::move(completion)](const FileSearchResult &result) {
        // A search stopped or replaced meanwhile has lost its completion.
        if (generation != m_generation || !m_running)
            return;
        m_running = false;
        completion(result);
    };
    // Whether ask refuses the work or later cancels it, the completion still gets an empty result
    // built as FileSearchResult{{}, false, true}.
    if (!Work::shared().ask<FileSearchResult>(
            share, this,
            [search = m_search, query = std::move(query), token = m_stop.get_token()] {
                return search(query, token);
            },
            finished,
            [finished] {
                finished(FileSearchResult{{}, false, true});
            }))
        finished(FileSearchResult{{}, false, true});
}

void MetadataQueryRunner::stop()
{
    m_stop.request_stop();
    m_running = false;
    ++m_generation;
}

} // namespace Core
