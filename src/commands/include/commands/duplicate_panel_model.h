#pragma once

#include "browser/browser_services.h"
#include "core/duplicate_finder.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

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

// The state of a duplicate-finder tab: where it searches (the whole computer, or the
// tab's scope folder), the rows of the last report and its summary, and whether a scan
// runs. Scans carry a generation: only the latest publishes, so an earlier scan that
// ends later neither replaces its report nor ends its busy state. Owned by the panel.
class DuplicatePanelModel : public QObject
{
    Q_OBJECT
public:
    using Finder = std::function<QList<Core::DuplicateGroup>(const QString &root, bool showHidden)>;

    DuplicatePanelModel(QString scope, Finder finder, Browser::BackgroundRunner runInBackground,
                        QObject *parent = nullptr);

    // Where a scan searches: "/" for the whole computer, else the scope folder.
    QString scanRoot() const;
    bool searchesWholeComputer() const { return m_wholeComputer; }
    // Choosing the other scope starts a scan at once; refused while one runs.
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
    bool m_wholeComputer = true;
    quint64 m_generation = 0;
    bool m_isScanning = false;
    QList<DuplicateRow> m_rows;
    std::optional<QString> m_summary;
};

} // namespace Commands
