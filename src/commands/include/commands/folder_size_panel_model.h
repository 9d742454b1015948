#pragma once

#include "browser/browser_services.h"
#include "core/folder_size.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <stop_token>

namespace Commands {

// The state of a tab's storage analysis: the folder measured, its items largest first
// with their total, and whether a scan runs. Scans run through the browser's background
// runner; a scan stops when the next one starts and when the model goes. Every scan also
// carries a generation; only the latest one publishes, so a slow scan of a folder left
// behind never replaces the current one and never ends the busy state of a later scan.
// Owned by the panel that shows it.
class FolderSizePanelModel : public QObject
{
    Q_OBJECT
public:
    // Runs off the main thread; ends early, with any result, once `stop` is asked for.
    using Scanner = std::function<Core::FolderSizeEntry::Scan(
        const QString &folder, bool showHidden, std::stop_token stop)>;

    enum class EntryAction
    {
        AnalyzeFolder,
        Reveal,
        CopyPath
    };

    FolderSizePanelModel(Scanner scanner, Browser::BackgroundRunner runInBackground,
                         QObject *parent = nullptr);
    ~FolderSizePanelModel() override;

    // Clears the results and measures `folder` afresh.
    void startScan(const QString &folder, bool showHidden);
    void rescan() { startScan(m_folder, m_showHidden); }

    const QString &folder() const { return m_folder; }
    bool showHidden() const { return m_showHidden; }
    bool hasScanned() const { return m_generation > 0; }
    const Core::FolderSizeScan &results() const { return m_results; }
    qint64 total() const { return m_results.total(); }
    bool isScanning() const { return m_isScanning; }

    // The header: "Size of “<folder name>”", and either "Calculating…" or the total
    // and the count of items.
    QString title() const;
    QString statusText() const;
    // "Nothing to show" stands in for the list.
    bool showsNothingToShow() const { return !m_isScanning && m_results.isEmpty(); }

    // Bars are drawn against the largest entry (the first), never against less than 1.
    qint64 barScale() const;
    static double barShare(qint64 size, qint64 scale);
    // The filled part of a bar `barWidth` long: a share above zero shows at least a
    // sliver of three points.
    static double filledWidth(double share, double barWidth);

    // The row menu of an entry, in order: analysing is offered for folders only.
    static QList<EntryAction> entryActions(const Core::FolderSizeEntry &entry);
    static QString actionTitle(EntryAction action);

Q_SIGNALS:
    void changed();

private:
    Scanner m_scanner;
    Browser::BackgroundRunner m_runInBackground;
    QString m_folder;
    bool m_showHidden = false;
    quint64 m_generation = 0;
    std::stop_source m_stop;
    Core::FolderSizeScan m_results;
    bool m_isScanning = false;
};

} // namespace Commands
