#pragma once

#include "browser/browser_services.h"
#include "core/file_item.h"
#include "core/file_sort_order.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

class QTimer;

namespace Core {
struct SmartFolder;
}

namespace Browser {

// What the search field searches: names, or names and the text inside files.
enum class FileSearchScope
{
    Name,
    Content
};

// What a search reads of its browser when it starts.
struct FolderSearchContext
{
    std::function<QString()> folder;
    std::function<bool()> showHidden;
    std::function<Core::FileSortOrder()> sortOrder;
};

// The search field of one browser: its text and scope, the search in flight and its
// results, and saving the search as a smart folder. A name search starts a quarter of
// a second after the last change of the text or scope, a content search at once; each
// change cancels the search in flight. Results are published only by the newest
// search, and only while the text, the scope and the folder are still the ones it ran
// for. Owned by the browser, which shows the results while the text is not empty.
class FolderSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds nameSearchDelay{250};
    static constexpr int resultLimit = 1000;

    FolderSearch(FolderSearchContext context, const BrowserServices &services,
                 QObject *parent = nullptr);
    ~FolderSearch() override;

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    FileSearchScope scope() const { return m_scope; }
    void setScope(FileSearchScope scope);
    // The field is active (focused); set by the focus-search command.
    bool isPresented() const { return m_presented; }
    void setPresented(bool presented);
    // The results are what the browser shows.
    bool isActive() const { return !m_text.isEmpty(); }
    const QList<Core::FileItem> &results() const { return m_results; }
    bool isSearching() const { return m_searching; }
    bool limitReached() const { return m_limitReached; }

    // Texts of the field: its prompt for the scope, and a line on the search's state
    // (empty while there is no text).
    QString prompt() const;
    QString statusText() const;
    static QString scopeTitle(FileSearchScope scope);

    // The browser's folder changed: the text is cleared, which empties the results.
    void clear();
    // Files changed on disk, or hidden files were turned on or off: an active search
    // runs again, so that its results match what the folder now holds and shows.
    void refresh();
    // The browser's sort order changed.
    void resort(const Core::FileSortOrder &order);

    // Saved searches. Saving asks for a name first (the alert shows while
    // isSavingSearch is true); with no text it beeps instead.
    void beginSaveSearch();
    bool isSavingSearch() const { return m_savingSearch; }
    const QString &savingSearchName() const { return m_savingSearchName; }
    void setSavingSearchName(const QString &name) { m_savingSearchName = name; }
    void saveSearchAsSmartFolder();
    void cancelSaveSearch();
    // Puts a smart folder's query into the field when the browser shows its scope folder.
    void applySmartFolder(const Core::SmartFolder &folder);

Q_SIGNALS:
    void textChanged();
    void scopeChanged();
    void presentedChanged();
    // The results changed; `published` when a search delivered them (the browser then
    // empties its selection), not when clearing the text emptied them.
    void resultsChanged(bool published);
    void statusChanged();
    void savingSearchChanged();

private:
    struct Run;

    void performSearch();
    void startNameSearch();
    void startContentSearch();
    void start(const QString &text, Core::FileSearchMatch match);
    void finish(const Run &run);
    void publish(QList<Core::FileItem> items, bool limitReached);
    void cancel();
    void setSearching(bool searching);
    void setSavingSearch(bool saving);
    void beep() const;

    FolderSearchContext m_context;
    BrowserServices m_services;
    QTimer *m_delay;
    QString m_text;
    FileSearchScope m_scope = FileSearchScope::Name;
    bool m_presented = false;
    QList<Core::FileItem> m_results;
    bool m_searching = false;
    bool m_limitReached = false;
    bool m_savingSearch = false;
    QString m_savingSearchName;
    std::stop_source m_stop;
    quint64 m_generation = 0;
};

} // namespace Browser
