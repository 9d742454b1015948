#include "tools/custom_action_runner.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/path_codec.h"
#include "tools/custom_action_command.h"

#include <QLoggingCategory>
#include <QProcess>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcCustomActions, "com.tessaline.app.custom-actions", QtInfoMsg)

namespace Tools {

CustomActionRunner::CustomActionRunner(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

// Quitting does not wait for a running command, nor stop it: its process is let go (it
// goes on by itself) instead of being killed with the QProcess that watches it.
CustomActionRunner::~CustomActionRunner()
{
    for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        process->setParent(nullptr);
    }
}

void CustomActionRunner::run(const Core::CustomAction &action, const QStringList &files,
                             const QString &folder)
{
    if (std::any_of(files.begin(), files.end(), Platform::PathCodec::hasUndecodableBytes))
        return refuse(action.name);
    const QString line = customActionCommandLine(action.command, files);
    if (line.isEmpty())
        return;
    start(action.name, line, folder);
}

void CustomActionRunner::refuse(const QString &actionName)
{
    qCInfo(lcCustomActions) << "custom action" << actionName
                            << "not run: a selected name is not valid UTF-8";
    if (m_services.beep)
        m_services.beep();
    Q_EMIT finished(actionName, false, -1);
}

void CustomActionRunner::start(const QString &actionName, const QString &commandLine,
                               const QString &folder)
{
    if (m_shell.isEmpty())
        m_shell = m_services.shell();
    auto *process = new QProcess(this);
    process->setProgram(m_shell);
    process->setArguments({QStringLiteral("-lc"), commandLine});
    process->setWorkingDirectory(folder);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The output is read as it comes, so that a command with much of it never blocks on
    // a full pipe; only its end is kept.
    auto output = std::make_shared<QByteArray>();
    connect(process, &QProcess::readyReadStandardOutput, this, [process, output] {
        *output += process->readAllStandardOutput();
        if (output->size() > keptOutput)
            output->remove(0, output->size() - keptOutput);
    });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, actionName](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                qCInfo(lcCustomActions) << "custom action" << actionName
                                        << "could not start:" << process->errorString();
                process->deleteLater();
                if (m_services.beep)
                    m_services.beep();
                Q_EMIT finished(actionName, false, -1);
            });
    connect(process, &QProcess::finished, this,
            [this, process, output, actionName](int code, QProcess::ExitStatus how) {
                *output += process->readAllStandardOutput();
                const int status = how == QProcess::NormalExit ? code : -1;
                qCInfo(lcCustomActions).noquote()
                    << "custom action" << actionName << "ended with status" << status
                    << "output:" << QString::fromUtf8(output->right(keptOutput));
                process->deleteLater();
                if (status != 0 && m_services.beep)
                    m_services.beep();
                if (m_services.center)
                    m_services.center->post(Core::Names::tessalineFilesChanged);
                Q_EMIT finished(actionName, true, status);
            });
    process->start();
}

} // namespace Tools
