/*
 * Runs this folder's file search as its text and scope change. A name search waits for a pause in
 * typing on a single-shot timer, while a content search starts at once; each runs off the main
 * thread with a shared Run holding its inputs and results. Every new search first cancels the
 * previous one: the timer stops, the stop source is signalled and replaced, and the generation
 * rises, so finish drops a run that is no longer current. Results, status and the
 * save-as-smart-folder steps are exposed through the signals.
 */
#include "browser/folder_search.h"

#include "core/localized_text.h"
#include "core/smart_folder.h"
#include "core/smart_folders_store.h"
#include "core/url_path.h"

#include <QTimer>

namespace Browser {

// One search as it was started: what it ran for, and what it found.
struct FolderSearch::Run
{
    quint64 generation = 0;
    QString text;
    FileSearchScope scope = FileSearchScope::Name;
    QString folder;
    Core::FileSearchQuery query;
    Core::FileSortOrder sortOrder;
    // Shares state with the m_stop in force when the run began, so a later cancel still reaches
    // it.
    std::stop_source stop;
    FoundItems found;
};

FolderSearch::FolderSearch(FolderSearchContext context, const BrowserServices &services,
                           QObject *parent)
    : QObject(parent), m_context(std::move(context)), m_services(services),
      m_delay(new QTimer(this))
{
    Q_ASSERT(m_services.searchItems && m_services.runInBackground);
    m_delay->setSingleShot(true);
    m_delay->setInterval(nameSearchDelay);
    connect(m_delay, &QTimer::timeout, this, &FolderSearch::startNameSearch);
}

FolderSearch::~FolderSearch()
{
    // Signals any run in flight, so its worker can stop searching.
    m_stop.request_stop();
}

void FolderSearch::setText(const QString &text)
{
    // Setting the same text again does not restart the search.
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    performSearch();
}

void FolderSearch::setScope(FileSearchScope scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    Q_EMIT scopeChanged();
    performSearch();
}

void FolderSearch::setPresented(bool presented)
{
    if (presented == m_presented)
        return;
    m_presented = presented;
    Q_EMIT presentedChanged();
}

void FolderSearch::clear()
{
    // Empty text clears the results through performSearch.
    setText(QString());
}

void FolderSearch::refresh()
{
    if (isActive())
        performSearch();
}

void FolderSearch::resort(const Core::FileSortOrder &order)
{
    // Empty results skip the sort and the signal. The signal passes false, as clearing does,
    // unlike publish.
    if (m_results.isEmpty())
        return;
    Core::sortFileItems(m_results, order);
    Q_EMIT resultsChanged(false);
}

// Every change of the text or the scope lands here: the search in flight is
// cancelled first, and the previous results stay on screen until new ones arrive.
void FolderSearch::performSearch()
{
    cancel();
    if (m_text.isEmpty()) {
        // Empty text clears the results at once and starts no search.
        m_results.clear();
        m_limitReached = false;
        setSearching(false);
        Q_EMIT resultsChanged(false);
        Q_EMIT statusChanged();
        return;
    }
    if (m_scope == FileSearchScope::Content) {
        startContentSearch();
        return;
    }
    // Typing fast starts only one walk, for the text as it stands after the pause.
    setSearching(true);
    // The searching state shows during the delay too.
    m_delay->start();
}

void FolderSearch::startNameSearch()
{
    // A name search uses the text untrimmed, unlike a content search.
    start(m_text, Core::FileSearchMatch::Name);
}

void FolderSearch::startContentSearch()
{
    const QString trimmed = m_text.trimmed();
    // Whitespace-only text publishes an empty result at once, so no content search runs on blanks.
    if (trimmed.isEmpty()) {
        setSearching(false);
        publish({}, false);
        return;
    }
    start(trimmed, Core::FileSearchMatch::NameOrContent);
}

void FolderSearch::start(const QString &text, Core::FileSearchMatch match)
{
    auto run = std::make_shared<Run>();
    run->generation = m_generation;
    // The typed text, not the trimmed text searched, so finish compares against m_text as it
    // stands.
    run->text = m_text;
    run->scope = m_scope;
    run->folder = m_context.folder();
    run->query.roots = Core::FileItem::listingFolders(run->folder);
    run->query.text = text;
    run->query.match = match;
    run->query.includeHidden = m_context.showHidden();
    run->query.limit = resultLimit;
    run->sortOrder = m_context.sortOrder();
    // cancel signals this shared state and then replaces m_stop, so each later run gets a fresh
    // source.
    run->stop = m_stop;
    setSearching(true);
    m_services.runInBackground(
        this,
        [run, search = m_services.searchItems] {
            // A run cancelled before its worker began returns without searching.
            if (run->stop.stop_requested()) {
                run->found.cancelled = true;
                return;
            }
            run->found = search(run->query, run->stop.get_token());
            // Sorting on the worker leaves only publishing to the main thread.
            if (!run->found.cancelled)
                Core::sortFileItems(run->found.items, run->sortOrder);
        },
        [this, run] { finish(*run); });
}

// A result is shown only when nothing has replaced its search: not cancelled, and
// the text, the scope and the folder are still those it searched. The generation alone
// would do while every change goes through performSearch; the fields say it outright.
void FolderSearch::finish(const Run &run)
{
    const bool current = !run.stop.stop_requested() && !run.found.cancelled &&
                         run.generation == m_generation && run.text == m_text &&
                         run.scope == m_scope && run.folder == m_context.folder();
    // A stale run changes nothing, not even the searching state, which the newer search now owns.
    if (!current)
        return;
    setSearching(false);
    publish(run.found.items, run.found.limitReached);
}

void FolderSearch::publish(QList<Core::FileItem> items, bool limitReached)
{
    m_results = std::move(items);
    m_limitReached = limitReached;
    Q_EMIT resultsChanged(true);
    Q_EMIT statusChanged();
}

void FolderSearch::cancel()
{
    m_delay->stop();
    m_stop.request_stop();
    // Replaced after signalling, so the next run does not start already stopped.
    m_stop = std::stop_source();
    ++m_generation;
}

void FolderSearch::setSearching(bool searching)
{
    if (searching == m_searching)
        return;
    m_searching = searching;
    Q_EMIT statusChanged();
}

QString FolderSearch::prompt() const
{
    return m_scope == FileSearchScope::Name
               ? Core::localizedText(QStringLiteral("このフォルダ以下を検索"),
                                     QStringLiteral("Search this folder"))
               : Core::localizedText(QStringLiteral("このフォルダ以下を中身も含めて検索"),
                                     QStringLiteral("Search this folder including file contents"));
}

QString FolderSearch::scopeTitle(FileSearchScope scope)
{
    return scope == FileSearchScope::Name
               ? Core::localizedText(QStringLiteral("名前"), QStringLiteral("Name"))
               : Core::localizedText(QStringLiteral("中身"), QStringLiteral("Contents"));
}

QString FolderSearch::statusText() const
{
    if (m_text.isEmpty())
        return {};
    if (m_searching)
        return Core::localizedText(QStringLiteral("検索中…"), QStringLiteral("Searching…"));
    if (m_results.isEmpty())
        return Core::localizedText(QStringLiteral("見つかりません"), QStringLiteral("No matches"));
    // At the limit the count reads "first N", since more matches may exist.
    if (m_limitReached)
        return Core::localizedCount(QStringLiteral("最初の {0} 件"),
                                    QStringLiteral("First {0} match"),
                                    QStringLiteral("First {0} matches"), m_results.size());
    return Core::localizedCount(QStringLiteral("{0} 件"), QStringLiteral("{0} found"),
                                QStringLiteral("{0} found"), m_results.size());
}

void FolderSearch::beginSaveSearch()
{
    if (m_text.isEmpty()) {
        beep();
        return;
    }
    // The proposed name starts as the search text.
    m_savingSearchName = m_text;
    setSavingSearch(true);
}

void FolderSearch::saveSearchAsSmartFolder()
{
    // The store trims both texts and adds nothing when either is blank.
    if (m_services.smartFolders)
        (void)m_services.smartFolders->add(m_savingSearchName, m_text, m_context.folder());
    setSavingSearch(false);
}

void FolderSearch::cancelSaveSearch()
{
    setSavingSearch(false);
}

void FolderSearch::setSavingSearch(bool saving)
{
    if (saving == m_savingSearch)
        return;
    m_savingSearch = saving;
    Q_EMIT savingSearchChanged();
}

void FolderSearch::applySmartFolder(const Core::SmartFolder &folder)
{
    // A smart folder is applied only when its scope, standardized, matches this folder; any other
    // is ignored.
    if (Core::UrlPath::standardized(folder.scopePath) !=
        Core::UrlPath::standardized(m_context.folder()))
        return;
    setPresented(true);
    // setText starts the search through performSearch.
    setText(folder.query);
}

void FolderSearch::beep() const
{
    if (m_services.beep)
        m_services.beep();
}

} // namespace Browser
