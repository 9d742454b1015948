#include "tools/content_rename_model.h"

#include "core/joint_stop.h"
#include "core/url_path.h"

#include "tools/content_rename_proposer.h"
#include "tools/content_text_reader.h"
#include "tools/destination_mounts.h"

#include "rename_unicode.h"

#include "core/file_ops.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "platform/thread_priority.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace Tools {
namespace {

// Folders this many levels below the root are offered as destinations.
constexpr int candidateDepth = 3;
// How far the reading threads stand back for the window's thread.
constexpr int readingNiceness = 10;

// Reading runs on a thread of its own: it keeps a helper process with a recognition
// engine of some size while it lives, so it is not one of the application's shared
// threads, and it goes (with its helper) after a minute without work. One thread, so
// that one engine at most is alive and sheets open in two windows take their turns
// rather than double the memory.
QThreadPool &readingThreads()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(60'000);
        return made;
    }();
    return *pool;
}

// Reading a scan keeps every processor busy for seconds; the window must still answer at
// once, so the reading threads give way to it (a nice value of their own, which Linux
// keeps per thread and passes on to the helper a thread starts).
void yieldToTheWindow()
{
    thread_local const bool done = [] {
        Platform::setThisThreadNiceness(readingNiceness);
        return true;
    }();
    (void)done;
}

void runOnWorker(QObject *context, std::function<void()> work, std::function<void()> done)
{
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, context,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done();
                     });
    watcher->setFuture(QtConcurrent::run(&readingThreads(), [work = std::move(work)] {
        yieldToTheWindow();
        work();
    }));
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

ContentRenameModel::Services withDefaults(ContentRenameModel::Services services)
{
    if (!services.mounts)
        services.mounts = &DestinationMounts::fromSystem;
    if (!services.now)
        services.now = &QDateTime::currentDateTime;
    if (!services.runInBackground)
        services.runInBackground = &runOnWorker;
    if (!services.beep)
        services.beep = [] {};
    return services;
}

} // namespace

bool isReadingContent()
{
    return readingThreads().activeThreadCount() > 0;
}

ContentRenameModel::ContentRenameModel(QStringList targets, Services services, QObject *parent)
    : QObject(parent), m_targets(std::move(targets)), m_services(withDefaults(std::move(services))),
      m_root(defaultRoot(m_targets))
{
}

ContentRenameModel::~ContentRenameModel()
{
    stop();
}

QString ContentRenameModel::defaultRoot(const QStringList &targets)
{
    if (targets.isEmpty())
        return QStringLiteral("/");
    return parentOf(parentOf(targets.first()));
}

void ContentRenameModel::stop()
{
    m_stop.request_stop();
}

void ContentRenameModel::start()
{
    if (m_started)
        return;
    m_started = true;
    // The candidates first, since every proposal is scored against them; then the files.
    auto candidates = std::make_shared<QList<FolderCandidate>>();
    m_services.runInBackground(
        this,
        [candidates, root = m_root, mounts = m_services.mounts,
         fileSystem = &m_services.fileSystem] {
            *candidates = FolderCandidate::collect(root, candidateDepth, *fileSystem, mounts());
        },
        [this, candidates] {
            m_readCandidates = std::move(*candidates);
            readNextTarget();
        });
}

void ContentRenameModel::readNextTarget()
{
    if (m_readProposals.size() == m_targets.size()) {
        readingDone(std::exchange(m_readProposals, {}), std::exchange(m_readCandidates, {}));
        return;
    }
    // One file at a time: a scan's recognition takes every bit of a processor and a few
    // hundred megabytes, and files read side by side only share out the same processors
    // while each holds its own memory. The proposals thus also come in the targets' order.
    ProposalContext context{*m_services.reader, m_services.fileSystem, m_services.now(),
                            m_services.zone};
    auto proposal = std::make_shared<RenameProposal>();
    m_services.runInBackground(
        this,
        [proposal, path = m_targets[m_readProposals.size()], candidates = m_readCandidates, context,
         reader = m_services.reader, stop = m_stop.get_token(),
         quitting = m_services.quitting]() mutable {
            // Closing the sheet or quitting ends the file being read at once.
            const Core::JointStop joint(stop, quitting);
            context.stop = joint.token();
            *proposal = context.stop.stop_requested()
                            ? RenameProposal::needingAttention(path)
                            : makeContentProposal(path, candidates, context);
        },
        [this, proposal] {
            m_readProposals.append(*proposal);
            m_progress = int(m_readProposals.size());
            Q_EMIT progressChanged();
            readNextTarget();
        });
}

void ContentRenameModel::readingDone(QList<RenameProposal> proposals,
                                     QList<FolderCandidate> candidates)
{
    m_candidates = std::move(candidates);
    m_proposals = makeNamesUnique(std::move(proposals), existingNames());
    m_isReading = false;
    refreshIssues();
    Q_EMIT readingFinished();
}

QSet<QString> ContentRenameModel::existingNames() const
{
    QSet<QString> names;
    if (m_targets.isEmpty())
        return names;
    const Platform::Result<Platform::Directory> folder =
        m_services.fileSystem.openDirectory(parentOf(m_targets.first()));
    if (!folder)
        return names;
    const Platform::Result<Platform::DirectoryNames> entries =
        m_services.fileSystem.readDirectory(*folder);
    if (!entries)
        return names;
    for (const QByteArray &entry : *entries)
        names.insert(Platform::PathCodec::decode(entry));
    return names;
}

QList<RenameProposal> ContentRenameModel::actionableProposals() const
{
    QList<RenameProposal> actionable;
    for (const RenameProposal &proposal : m_proposals)
        if (proposal.enabled && !proposal.needsAttention &&
            (RenameUnicode::composed(proposal.currentName()) !=
                 RenameUnicode::composed(proposal.newName) ||
             !proposal.destination.isEmpty()))
            actionable.append(proposal);
    return actionable;
}

int ContentRenameModel::movedCount() const
{
    int moved = 0;
    for (const RenameProposal &proposal : actionableProposals())
        moved += proposal.destination.isEmpty() ? 0 : 1;
    return moved;
}

bool ContentRenameModel::isRecognitionMissing() const
{
    return std::any_of(m_proposals.cbegin(), m_proposals.cend(),
                       [](const RenameProposal &proposal) { return proposal.recognitionMissing; });
}

bool ContentRenameModel::canApply() const
{
    return !m_isReading && m_issues.isEmpty() && !actionableProposals().isEmpty();
}

void ContentRenameModel::edit(int index, const std::function<void(RenameProposal &)> &change)
{
    if (index < 0 || index >= m_proposals.size() || m_proposals[index].needsAttention)
        return;
    const RenameProposal before = m_proposals[index];
    change(m_proposals[index]);
    if (m_proposals[index] == before)
        return;
    Q_EMIT proposalChanged(index);
    refreshIssues();
}

void ContentRenameModel::setEnabled(int index, bool enabled)
{
    edit(index, [enabled](RenameProposal &p) { p.enabled = enabled; });
}

void ContentRenameModel::setNewName(int index, const QString &name)
{
    edit(index, [&name](RenameProposal &p) { p.newName = name; });
}

void ContentRenameModel::setDestination(int index, const QString &destination)
{
    edit(index, [&destination](RenameProposal &p) { p.destination = destination; });
}

void ContentRenameModel::setAllEnabled(bool enabled)
{
    for (RenameProposal &proposal : m_proposals)
        if (!proposal.needsAttention)
            proposal.enabled = enabled;
    Q_EMIT proposalsReset();
    refreshIssues();
}

void ContentRenameModel::setRoot(const QString &root)
{
    if (m_isReading)
        return;
    m_root = root;
    const int generation = ++m_rootGeneration;
    Q_EMIT rootChanged();
    auto candidates = std::make_shared<QList<FolderCandidate>>();
    m_services.runInBackground(
        this,
        [candidates, root, mounts = m_services.mounts, fileSystem = &m_services.fileSystem] {
            *candidates = FolderCandidate::collect(root, candidateDepth, *fileSystem, mounts());
        },
        [this, candidates, generation] {
            // A root chosen since makes this walk's answer stale.
            if (generation != m_rootGeneration)
                return;
            m_candidates = *candidates;
            QSet<QString> present;
            for (const FolderCandidate &candidate : m_candidates)
                present.insert(candidate.relativePath);
            for (RenameProposal &proposal : m_proposals)
                if (!present.contains(proposal.destination))
                    proposal.destination.clear();
            Q_EMIT rootChanged();
            Q_EMIT proposalsReset();
            refreshIssues();
        });
}

void ContentRenameModel::refreshIssues()
{
    ProposalIssues issues =
        auditRenameProposals(m_proposals, existingNames(), m_root, m_services.fileSystem);
    if (issues == m_issues)
        return;
    m_issues = std::move(issues);
    Q_EMIT issuesChanged();
}

ContentRenameModel::ApplyOutcome ContentRenameModel::apply()
{
    refreshIssues();
    if (!m_issues.isEmpty() || m_isReading)
        return ApplyOutcome::Blocked;
    const RenameApplyOutcome outcome =
        applyRenameProposals(actionableProposals(), m_root, m_services.fileOps);
    if (outcome.failed > 0 && m_services.beep)
        m_services.beep();
    if (outcome.failed > 0 && m_services.sayFailures)
        m_services.sayFailures(Core::failureReport(Core::FailedAct::Move, outcome.failures));
    return ApplyOutcome::Applied;
}

RenameApplyOutcome applyRenameProposals(const QList<RenameProposal> &proposals, const QString &root,
                                        Core::FileOps &fileOps)
{
    QList<QPair<QString, QString>> relocations;
    for (const RenameProposal &proposal : proposals) {
        const QString folder = proposal.destination.isEmpty()
                                   ? parentOf(proposal.path)
                                   : Core::UrlPath::childPath(root, proposal.destination);
        relocations.append({proposal.path, Core::UrlPath::childPath(folder, proposal.newName)});
    }
    const Core::BatchOutcome<QString> outcome = fileOps.relocateItems(relocations);
    return {int(outcome.done.size()), int(outcome.failures.size()), outcome.failures};
}

} // namespace Tools
