#pragma once

#include "core/failure_text.h"
#include "tools/destination_candidates.h"
#include "tools/proposal_checks.h"
#include "tools/rename_proposal.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Core {
class FileOps;
}
namespace Platform {
class FileSystem;
}

namespace Tools {

class ContentsTextReader;
class DestinationMounts;

// The state and decisions of the "Rename and File from Contents" sheet: it reads the
// given files, proposes a dated name and a destination folder for each, keeps the
// findings of the checks current while the user edits, and finally renames and moves.
// Main thread only; reading runs on background tasks. The sheet's widget owns it.
class ContentRenameModel : public QObject
{
    Q_OBJECT
public:
    // Runs `work` off the main thread, then `done` on the main thread unless `context`
    // died meanwhile.
    using BackgroundRunner = std::function<void(QObject *context, std::function<void()> work,
                                                std::function<void()> done)>;

    struct Services
    {
        Platform::FileSystem &fileSystem;
        Core::FileOps &fileOps;
        // Shared with the reading tasks, which may outlive the sheet.
        std::shared_ptr<const ContentsTextReader> reader;
        // Defaults: the mounts of the system, the current time and zone, QtConcurrent.
        std::function<DestinationMounts()> mounts;
        std::function<QDateTime()> now;
        QTimeZone zone = QTimeZone::systemTimeZone();
        BackgroundRunner runInBackground;
        std::function<void()> beep;
        // Asked for when the application quits: the file being read is given up.
        std::stop_token quitting = {};
        // Hears what could not be moved and why, after the beep.
        std::function<void(const Core::FailureReport &)> sayFailures = {};
    };

    enum class ApplyOutcome
    {
        Blocked, // the checks found something; nothing was touched
        Applied
    };

    ContentRenameModel(QStringList targets, Services services, QObject *parent = nullptr);
    ~ContentRenameModel() override;

    const QStringList &targets() const { return m_targets; }
    const QList<RenameProposal> &proposals() const { return m_proposals; }
    bool isReading() const { return m_isReading; }
    int progress() const { return m_progress; }
    const ProposalIssues &issues() const { return m_issues; }
    const QString &root() const { return m_root; }
    const QList<FolderCandidate> &candidates() const { return m_candidates; }
    // The proposals applying acts on: enabled, readable, and changing the name or place.
    QList<RenameProposal> actionableProposals() const;
    int movedCount() const;
    bool canApply() const;
    // Some file held a picture or scan that went unread because text recognition is not
    // installed: the sheet says so, since those files otherwise just need attention.
    bool isRecognitionMissing() const;

    // Reads the targets; once.
    void start();
    // Stops reading (the sheet was closed): the file being read is given up, and the
    // files not yet begun are not read.
    void stop();
    void setEnabled(int index, bool enabled);
    void setNewName(int index, const QString &name);
    void setDestination(int index, const QString &destination);
    void setAllEnabled(bool enabled);
    // Another destination root: its folders become the candidates, and destinations
    // that do not exist under it are cleared.
    void setRoot(const QString &root);
    void refreshIssues();
    // Checks again and, when nothing is found, renames and moves the actionable
    // proposals; a failure to move one file beeps and the others still go.
    ApplyOutcome apply();

    // The first target's folder's parent (for /a/Inbox/scan.pdf, /a), "/" without targets.
    static QString defaultRoot(const QStringList &targets);

Q_SIGNALS:
    void progressChanged();
    // Reading ended: the proposals and candidates are there.
    void readingFinished();
    void proposalChanged(int index);
    void proposalsReset();
    void issuesChanged();
    void rootChanged();

private:
    QSet<QString> existingNames() const;
    void readNextTarget();
    void readingDone(QList<RenameProposal> proposals, QList<FolderCandidate> candidates);
    void edit(int index, const std::function<void(RenameProposal &)> &change);

    QStringList m_targets;
    Services m_services;
    QList<RenameProposal> m_proposals;
    // While reading: the candidates found, and the proposals of the files read so far.
    QList<FolderCandidate> m_readCandidates;
    QList<RenameProposal> m_readProposals;
    bool m_started = false;
    bool m_isReading = true;
    int m_progress = 0;
    ProposalIssues m_issues;
    QString m_root;
    QList<FolderCandidate> m_candidates;
    // Asked for when the sheet goes: the reading task ends its file at once, and those not
    // yet begun do nothing.
    std::stop_source m_stop;
    int m_rootGeneration = 0;
};

// How many files applying moved, and how many it could not move and why.
struct RenameApplyOutcome
{
    int moved = 0;
    int failed = 0;
    QList<Core::ItemFailure> failures;
};

// Renames and moves each proposal's file to its new name, in the destination below
// `root` or in its own folder, never replacing anything: a taken name gets the free
// form "name 2.pdf", also when another program took it a moment before. A proposal
// already at its target is skipped; a destination folder is never created.
RenameApplyOutcome applyRenameProposals(const QList<RenameProposal> &proposals, const QString &root,
                                        Core::FileOps &fileOps);

// Whether files that rename sheets asked for are being read: the reading goes on after
// its sheet is gone, through services that the application owns, so the application
// ends the process rather than free them under it.
bool isReadingContent();

} // namespace Tools
