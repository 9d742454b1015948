#pragma once

#include "browser/browser_services.h"
#include "core/duplicate_finder.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace Commands {

// One row of the duplicate report: a file of a group, shown by its path relative to the
// folder searched.
struct DuplicateRow
{
    QString path;
    QString displayPath;
    qint64 size = 0;
    int group = 0; // the rows of one group are adjacent and share this number
    bool operator==(const DuplicateRow &) const = default;
};

// The state of a duplicate-finder tab: where it searches (the tab's scope folder, which
// it starts with, or the whole computer), the rows of the last report and its summary,
// and whether a scan runs. A scan stops when another one starts and when the model goes;
// scans also carry a generation, so that one which ends after it was replaced neither
// replaces the report nor ends the busy state. Owned by the panel.
class DuplicatePanelModel : public QObject
{
    Q_OBJECT
public:
    // Runs off the main thread; ends early, with any result, once `stop` is asked for.
    using Finder = std::function<QList<Core::DuplicateGroup>(const QString &root, bool showHidden,
                                                             std::stop_token stop)>;

    DuplicatePanelModel(QString scope, Finder finder, Browser::BackgroundRunner runInBackground,
                        QObject *parent = nullptr);
    ~DuplicatePanelModel() override;

    // Where a scan searches: "/" for the whole computer, else the scope folder.
    QString scanRoot() const;
    bool searchesWholeComputer() const { return m_wholeComputer; }
    // Choosing the other scope stops the scan under way and starts one of the new scope.
    void setSearchesWholeComputer(bool whole, bool showHidden);
    void startScan(bool showHidden);

    bool hasScanned() const { return m_generation > 0; }
    bool isScanning() const { return m_isScanning; }
    const QList<DuplicateRow> &rows() const { return m_rows; }
    const std::optional<QString> &summary() const { return m_summary; }

    static QString title();
    static QString wholeComputerTitle();
    QString scopeTitle() const;
    static QString scanningText();

    // The rows and summary of a finished search of `root`.
    static QList<DuplicateRow> rowsOf(const QList<Core::DuplicateGroup> &groups,
                                      const QString &root);
    static QString summaryOf(const QList<Core::DuplicateGroup> &groups);

Q_SIGNALS:
    void changed();

private:
    QString m_scope;
    Finder m_finder;
    Browser::BackgroundRunner m_runInBackground;
    bool m_wholeComputer = false;
    quint64 m_generation = 0;
    std::stop_source m_stop;
    bool m_isScanning = false;
    QList<DuplicateRow> m_rows;
    std::optional<QString> m_summary;
};

} // namespace Commands
