#pragma once

#include "browser/browser_presentations.h"
#include "tools/diff_engine.h"
#include "tools/diff_rows.h"

#include <QObject>

#include <optional>
#include <stop_token>
#include <variant>

namespace Platform {
class FileSystem;
} // namespace Platform

namespace Tools {

// Why a comparison shows a message instead of lines or rows.
enum class ComparisonMessage
{
    FolderAndFile,
    TooLargeOrUnreadable,
    BinaryIdentical,
    BinaryDifferent
};

// What comparing two items gave: the lines of a text diff laid out for showing, the
// rows of a folder comparison, or the reason for a message.
using ComparisonResult = std::variant<DiffRows, QList<FolderDiffEntry>, ComparisonMessage>;

// Decides which comparison two paths get (two folders, two text files, two other
// files, or one of each) and runs it. Links count as what they point to; a path that
// does not exist counts as a file that cannot be read. Blocks; runs off the main thread.
// Once `stop` is requested it ends soon with a result fit only to be dropped.
ComparisonResult compareItems(Platform::FileSystem &fileSystem, const QString &left,
                              const QString &right, int threads = 0, std::stop_token stop = {});

// One run of a comparison: the generation that its result must carry to be applied,
// and the token that tells it to stop.
struct ComparisonRun
{
    quint64 generation = 0;
    std::stop_token stop;
};

// The state of the comparison sheet of one pair: loading until the result arrives,
// then a message, the changed lines, or the folder rows with the "Show unchanged"
// filter, and the count line of the header. Owned by the sheet.
class ComparisonModel : public QObject
{
    Q_OBJECT
public:
    // What the content area shows, in the order the conditions are tested.
    enum class Content
    {
        Loading,
        Message,
        Lines,
        Folder,
        NoDifferences
    };

    explicit ComparisonModel(Browser::DiffPair pair, QObject *parent = nullptr);
    // Stops a comparison still running, and lets the lines go off the main thread.
    ~ComparisonModel() override;

    const Browser::DiffPair &pair() const { return m_pair; }
    bool isLoading() const { return m_loading; }
    // The message in the language of the moment.
    std::optional<QString> message() const;
    // The lines of a diff with at least one change; empty otherwise.
    const QList<DiffLine> &textDiff() const { return m_textDiff.lines(); }
    const DiffRows &textRows() const { return m_textDiff; }
    const QList<FolderDiffEntry> &folderDiff() const { return m_folderDiff; }
    bool showIdentical() const { return m_showIdentical; }
    void setShowIdentical(bool show);

    // Starts a run: the sheet shows its progress until the result of this run, and of
    // no earlier one, is applied.
    ComparisonRun begin();
    // Stores the result of the run of `generation`, dropping it when a later run began
    // or the run was cancelled since.
    void apply(quint64 generation, ComparisonResult result);
    // Tells the running comparison to stop and drops whatever it still gives.
    void cancel();

    Content content() const;
    // "left  ↔  right" of the two names.
    QString title() const;
    // Shown under the title once the comparison ended without a message.
    bool showsSummary() const { return !m_loading && !m_message; }
    QString summaryText() const;
    // The "Show unchanged" box shows only for a folder comparison with rows.
    bool showsIdenticalToggle() const { return !m_folderDiff.isEmpty(); }
    QList<FolderDiffEntry> visibleEntries() const;

    static QString statusLabel(FolderDiffStatus status);
    static QString messageText(ComparisonMessage message);

Q_SIGNALS:
    void changed();

private:
    Browser::DiffPair m_pair;
    DiffRows m_textDiff;
    QList<FolderDiffEntry> m_folderDiff;
    std::optional<ComparisonMessage> m_message;
    bool m_loading = true;
    bool m_showIdentical = false;
    quint64 m_generation = 0;
    std::stop_source m_stop{std::nostopstate};
};

} // namespace Tools
