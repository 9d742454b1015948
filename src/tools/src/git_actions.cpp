#include "tools/git_actions.h"

#include "browser/git_status_model.h"
#include "core/localized_text.h"
#include "core/url_path.h"
#include "core/work.h"
#include "platform/path_codec.h"
#include "platform/private_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QFutureInterface>
#include <QMutex>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>

#include <memory>

namespace Tools {

namespace {

// Folders of copies are named like this, followed by a new identifier.
const QString copyFolderPrefix = QStringLiteral("VelmoraGitDiff-");

// The removal of an earlier run's copies under way on a worker, which every write waits
// for. Writes come from workers too, so the record is only read and replaced locked.
struct LeftoversRemoval
{
    QMutex mutex;
    QFuture<void> running;
};

LeftoversRemoval &leftoversRemoval()
{
    // Never destroyed: a removal may still end as the process does.
    static LeftoversRemoval *const removal = new LeftoversRemoval;
    return *removal;
}

// Arguments travel to Git as UTF-8 text: a path that is not UTF-8 would name another
// file, so such a path is refused.
bool canName(const QString &path)
{
    return !Platform::PathCodec::hasUndecodableBytes(path);
}

// The file's version at HEAD written as `name` into a folder of its own; none when Git
// has no such version or the copy fails. Blocks; runs off the main thread.
std::optional<QString> writeHeadVersion(const Browser::GitRunner &run,
                                        const CommittedCopies &copies, const QString &root,
                                        const QString &relative, const QString &name)
{
    const auto bytes = run(
        Browser::gitArguments(root, {QStringLiteral("show"), QStringLiteral("HEAD:") + relative},
                              Browser::GitCall::Action));
    if (!bytes)
        return std::nullopt;
    return copies.write(name, *bytes);
}

QString copyName(const QString &path)
{
    return Core::localizedText(QStringLiteral("HEAD版 {0}"), QStringLiteral("{0} at HEAD"),
                               path.section(QLatin1Char('/'), -1));
}

} // namespace

CommittedCopies CommittedCopies::atDefaultFolder()
{
    // Qt falls back to a folder in the shared temporary folder without a runtime
    // folder; the cache folder is used instead.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base =
        !runtime.isEmpty() ? runtime
                           : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return CommittedCopies(base + QStringLiteral("/Velmora/committed-copies"));
}

std::optional<QString> CommittedCopies::write(const QString &name, const QByteArray &bytes) const
{
    QFuture<void> removal;
    {
        LeftoversRemoval &removing = leftoversRemoval();
        const QMutexLocker lock(&removing.mutex);
        removal = removing.running;
    }
    removal.waitForFinished();
    const QString folder = m_folder + QLatin1Char('/') + copyFolderPrefix +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!Platform::ensurePrivateFolder(m_folder) || !Platform::ensurePrivateFolder(folder))
        return std::nullopt;
    if (!Platform::writePrivateFile(folder, name, bytes))
        return std::nullopt;
    return folder + QLatin1Char('/') + name;
}

void CommittedCopies::removeLeftovers() const
{
    // Only a folder of this user's alone is emptied: a link or a stranger's folder put
    // in its place is left alone.
    if (!Platform::ensurePrivateFolder(m_folder))
        return;
    const QDir folder(m_folder);
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (name.startsWith(copyFolderPrefix))
            QDir(folder.filePath(name)).removeRecursively();
}

void CommittedCopies::removeLeftoversInBackground() const
{
    QFutureInterface<void> removed;
    removed.reportStarted();
    {
        LeftoversRemoval &removing = leftoversRemoval();
        const QMutexLocker lock(&removing.mutex);
        removing.running = removed.future();
    }
    const bool started = Core::Work::shared().run(Core::WorkShare::disk(m_folder),
                                                  [copies = *this, removed]() mutable {
                                                      copies.removeLeftovers();
                                                      removed.reportFinished();
                                                  });
    // Refused, the next run removes them.
    if (!started)
        removed.reportFinished();
}

GitActions::GitActions(Browser::GitStatusModel &model, GitActionServices services)
    : m_model(model), m_services(std::move(services))
{
}

bool GitActions::canCommit(const QString &message)
{
    return !message.trimmed().isEmpty();
}

QString GitActions::commitFailureText()
{
    return Core::localizedText(
        QStringLiteral("コミットできませんでした。ステージされた変更が無い可能性があります。"),
        QStringLiteral("Couldn't commit. There may be nothing staged."));
}

void GitActions::stageFile(const QString &path, std::function<void(bool)> done)
{
    m_model.stageFile(path, std::move(done));
}

void GitActions::unstageFile(const QString &path, std::function<void(bool)> done)
{
    m_model.unstageFile(path, std::move(done));
}

void GitActions::commit(const QString &message, bool stageAll)
{
    const QString trimmed = message.trimmed();
    const auto &status = m_model.status();
    if (trimmed.isEmpty() || !status)
        return;
    const QString root = status->root;
    const QString failure = commitFailureText();
    const QStringList commitCommand{QStringLiteral("commit"), QStringLiteral("-m"), trimmed};
    if (!stageAll) {
        m_model.runAction(root, commitCommand, failure);
        return;
    }
    // A staging that fails commits nothing and shows the commit's failure.
    QPointer<Browser::GitStatusModel> model(&m_model);
    m_model.runAction(root, {QStringLiteral("add"), QStringLiteral("-A")}, failure,
                      [model, root, commitCommand, failure](bool staged) {
                          if (staged && model)
                              model->runAction(root, commitCommand, failure);
                      });
}

void GitActions::headVersion(const QString &path, std::function<void(std::optional<QString>)> done)
{
    const auto &status = m_model.status();
    const QString standardized = Core::UrlPath::standardized(path);
    const QString prefix = status ? status->root + QLatin1Char('/') : QString();
    if (!status || !standardized.startsWith(prefix) || !canName(standardized)) {
        done(std::nullopt);
        return;
    }
    const QString relative = standardized.mid(prefix.size());
    auto result = std::make_shared<std::optional<QString>>();
    m_services.runInBackground(
        &m_model,
        [run = m_services.run, copies = m_services.copies, root = status->root, relative,
         name = copyName(path),
         result] { *result = writeHeadVersion(run, copies, root, relative, name); },
        [result, done = std::move(done)] { done(*result); });
}

void GitActions::committedCopy(const QString &path, GitActionServices services,
                               std::function<void(std::optional<QString>)> done)
{
    const QString standardized = Core::UrlPath::standardized(path);
    if (!canName(standardized)) {
        done(std::nullopt);
        return;
    }
    auto result = std::make_shared<std::optional<QString>>();
    services.runInBackground(
        QCoreApplication::instance(),
        [run = services.run, copies = services.copies, standardized, name = copyName(path),
         result] {
            const QString folder = standardized.section(QLatin1Char('/'), 0, -2);
            const auto top = run(Browser::gitArguments(
                folder.isEmpty() ? QStringLiteral("/") : folder,
                {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")},
                Browser::GitCall::Automatic));
            const auto root = top ? Browser::GitParse::topLevel(*top) : std::nullopt;
            const QString prefix = root ? *root + QLatin1Char('/') : QString();
            if (!root || !standardized.startsWith(prefix))
                return;
            *result = writeHeadVersion(run, copies, *root, standardized.mid(prefix.size()), name);
        },
        [result, done = std::move(done)] { done(*result); });
}

} // namespace Tools
