#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// Starts programs that outlive this process (the relaunch after a restart).
class ProcessStarter
{
public:
    virtual ~ProcessStarter() = default;

    // Starts the program with the arguments, detached from this process. False when
    // it could not be started.
    [[nodiscard]] virtual bool startDetached(const QString &program,
                                             const QStringList &arguments) = 0;
};

class DetachedProcessStarter final : public ProcessStarter
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

} // namespace Platform
