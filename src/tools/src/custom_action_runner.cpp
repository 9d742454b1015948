/*
 * Runs a custom action as a shell script in a child process and reports how it ended. run builds
 * the script, refuses the command through customActionRefusal before anything starts, resolves the
 * shell once, and hands the arguments to start; start owns a QProcess parented to the runner,
 * keeps the tail of its merged output, and reports through finished(name, started, status) and the
 * optional Refused callback. notStarted is the one path for every failure before the command ran:
 * it logs, beeps, and emits finished with false and -1.
 */
#include "tools/custom_action_runner.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/exact_process_start.h"
#include "tools/custom_action_command.h"

#include <QLoggingCategory>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

// Messages below warning level, including the qCInfo lines here, stay off unless logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcCustomActions, "com.tessaline.app.custom-actions", QtWarningMsg)

namespace Tools {

CustomActionRunner::CustomActionRunner(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

// Quitting does not wait for a running command, nor stop it: its process is let go (it
// goes on by itself) instead of being killed with the QProcess that watches it.
CustomActionRunner::~CustomActionRunner()
{
    // Only direct children, which are the QProcesses start made; disconnecting first keeps their
    // signals from reaching a runner being destroyed.
    for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        process->setParent(nullptr);
    }
}

void CustomActionRunner::run(const Core::CustomAction &action, const QStringList &files,
                             const QString &folder, Refused refused)
{
    // With no files, no "$@" is added; a blank command gives an empty script and returns without a
    // beep or a finished signal.
    const QString script = customActionScript(action.command, !files.isEmpty());
    if (script.isEmpty())
        return;
    // The refusal is judged on the command as typed, not on the rewritten script.
    if (const std::optional<CustomActionRefusal> refusal =
            customActionRefusal(action.command, files, folder)) {
        notStarted(action.name, u"a name could run as code in "_s + refusal->form);
        if (refused)
            refused(*refusal);
        return;
    }
    // The shell is resolved on the first run and reused afterwards.
    if (m_shell.isEmpty())
        m_shell = customActionShell(m_services.shell());
    // refused moves into start, where only an E2BIG start failure calls it.
    start(action.name, customActionArguments(m_shell, script, files), folder, std::move(refused));
}

void CustomActionRunner::notStarted(const QString &actionName, const QString &why)
{
    qCInfo(lcCustomActions) << "custom action" << actionName << "could not start:" << why;
    if (m_services.beep)
        m_services.beep();
    Q_EMIT finished(actionName, false, -1);
}

void CustomActionRunner::start(const QString &actionName, const QStringList &arguments,
                               const QString &folder, Refused refused)
{
    auto *process = new QProcess(this);
    // A command that reads input gets end of file at once instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The output is read as it comes, so that a command with much of it never blocks on
    // a full pipe; only its end is kept.
    auto output = std::make_shared<QByteArray>();
    connect(process, &QProcess::readyReadStandardOutput, this, [process, output] {
        *output += process->readAllStandardOutput();
        // Trims from the front, so the buffer holds at most the last keptOutput bytes.
        if (output->size() > keptOutput)
            output->remove(0, output->size() - keptOutput);
    });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, actionName](QProcess::ProcessError error) {
                // Other errors, such as a crash, still end in finished, which handles them.
                if (error != QProcess::FailedToStart)
                    return;
                process->deleteLater();
                notStarted(actionName, process->errorString());
            });
    // Set once the process has started; the finishing step reads it.
    auto report = std::make_shared<std::shared_ptr<Platform::StartReport>>();
    connect(process, &QProcess::finished, this,
            [this, process, output, report, actionName,
             refused = std::move(refused)](int code, QProcess::ExitStatus how) {
                process->deleteLater();
                // A nonzero start-report error is treated as the command never having started, so
                // its exit code is ignored.
                if (const int error = *report ? (*report)->error() : 0) {
                    notStarted(actionName, QString::fromLocal8Bit(std::strerror(error)));
                    // An argument list too long to pass is reported to the caller as TooManyPaths.
                    if (error == E2BIG && refused)
                        refused({CustomActionRefusal::Reason::TooManyPaths, {}, {}, {}});
                    return;
                }
                *output += process->readAllStandardOutput();
                // A crash reads as status -1 and beeps like any nonzero status.
                const int status = how == QProcess::NormalExit ? code : -1;
                qCInfo(lcCustomActions).noquote()
                    << "custom action" << actionName << "ended with status" << status
                    << "output:" << QString::fromUtf8(output->right(keptOutput));
                if (status != 0 && m_services.beep)
                    m_services.beep();
                // Posted after every run that started, whatever its status.
                if (m_services.center)
                    m_services.center->post(Core::Names::tessalineFilesChanged);
                Q_EMIT finished(actionName, true, status);
            });
    *report = Platform::startExactly(*process, m_shell, arguments, folder);
    // A null report means the start could not be observed, so the process is dropped and counted
    // as not started.
    if (!*report) {
        process->deleteLater();
        notStarted(actionName, u"no channel for the start report"_s);
    }
}

} // namespace Tools
