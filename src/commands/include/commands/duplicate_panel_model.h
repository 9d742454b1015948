#pragma once

#include "browser/browser_services.h"
#include "core/duplicate_finder.h"
#include "core/file_item.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace Commands {

// One row of the duplicate report: a file of a group, shown by its path relative to the
// folder searched. `item` is what the browser's list shows and acts on: the file's
// record, named by that path.
struct DuplicateRow
{
    QString path;
    QString displayPath;
    qint64 size = 0;
    int group = 0; // the rows of one group are adjacent and share this number
    Core::FileItem item;
    bool operator==(const DuplicateRow &) const = default;
};

// The state of a duplicate-finder tab: where it searches (the tab's scope folder, which
// it starts with, or the whole computer), the rows of the last report and its summary,
// and whether a scan runs. A scan stops when another one starts and when the model goes;
// scans also carry a generation, so that one which ends after it was replaced neither
// replaces the report nor ends the busy state. Files trashed or moved away leave the
// report, and a group left with one file leaves with it. Owned by the panel.
class DuplicatePanelModel : public QObject
{
    Q_OBJECT
public:
    // Runs off the main thread; ends early, with any result, once `stop` is asked for.
    using Finder = std::function<QList<Core::DuplicateGroup>(const QString &root, bool showHidden,
                                                             std::stop_token stop)>;
    // Reads a file's record off the main thread; without one a row's record holds only
    // its path and names.
    using ItemReader = std::function<Core::FileItem(const QString &path)>;
    // Whether a file is still there, asked off the main thread.
    using Exists = std::function<bool(const QString &path)>;

    DuplicatePanelModel(QString scope, Finder finder, Browser::BackgroundRunner runInBackground,
                        ItemReader readItem = {}, QObject *parent = nullptr);
    ~DuplicatePanelModel() override;

    // Where a scan searches: "/" for the whole computer, else the scope folder.
    QString scanRoot() const;
    bool searchesWholeComputer() const { return m_wholeComputer; }
    // Choosing the other scope stops the scan under way and starts one of the new scope.
    void setSearchesWholeComputer(bool whole, bool showHidden);
    void startScan(bool showHidden);

    // Files changed on disk: the rows whose file is gone leave the report, in the
    // background. A scan under way will report afresh anyway.
    void dropMissing(Exists exists);

    bool hasScanned() const { return m_generation > 0; }
    bool isScanning() const { return m_isScanning; }
    const QList<DuplicateRow> &rows() const { return m_rows; }
    // The rows' records, in the report's order.
    QList<Core::FileItem> items() const;
    const std::optional<QString> &summary() const { return m_summary; }
    // The interface language changed: the summary of the report is written anew in it.
    void retranslate();

    static QString title();
    static QString wholeComputerTitle();
    QString scopeTitle() const;
    static QString scanningText();

    // The rows and summary of a finished search of `root`.
    static QList<DuplicateRow> rowsOf(const QList<Core::DuplicateGroup> &groups,
                                      const QString &root);
    static QString summaryOf(const QList<Core::DuplicateGroup> &groups);
    // The rows without those of `missing`; a group left with one file goes, and the
    // groups are numbered again.
    static QList<DuplicateRow> withoutPaths(const QList<DuplicateRow> &rows,
                                            const QSet<QString> &missing);
    static QList<Core::DuplicateGroup> groupsOf(const QList<DuplicateRow> &rows);

Q_SIGNALS:
    void changed();

private:
    QString m_scope;
    Finder m_finder;
    Browser::BackgroundRunner m_runInBackground;
    ItemReader m_readItem;
    bool m_wholeComputer = false;
    quint64 m_generation = 0;
    quint64 m_edits = 0;
    std::stop_source m_stop;
    bool m_isScanning = false;
    QList<DuplicateRow> m_rows;
    std::optional<QString> m_summary;
};

} // namespace Commands
