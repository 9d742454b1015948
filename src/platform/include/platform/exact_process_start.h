#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

namespace Platform {

// QProcess hands its program, its arguments and its working folder to the system as
// locale text, which cannot carry a file name that is not UTF-8 (see PathCodec).
// startExactly makes a QProcess start its program with the exact bytes each text stands
// for, in a folder entered by its exact bytes. QProcess still owns the channels, the
// waiting and the exit status. What it cannot see, a change of folder or an exec that
// failed in the child, the returned report tells once the process has finished; such a
// child ends with status 127 without running anything. No fake: tests start real
// programs.
class StartReport
{
public:
    explicit StartReport(int readEnd);
    ~StartReport();
    StartReport(const StartReport &) = delete;
    StartReport &operator=(const StartReport &) = delete;

    // Read once the process has finished: 0 when the program was started, otherwise the
    // error number of the step that failed (E2BIG when the arguments pass the system's
    // limit, ENOENT for a missing program or folder).
    int error();

private:
    int m_readEnd;
    std::optional<int> m_error;
};

// Whether the child leads a process group of its own, so that it can be ended together
// with whatever it starts (killProcessGroup).
enum class ProcessGroup : quint8
{
    Inherited,
    Own
};

// Starts `process` (its channels set up beforehand) running the program at the absolute
// path `program` with `arguments`, in `folder`. Null, and nothing started, when the
// channel for the report cannot be made.
std::shared_ptr<StartReport> startExactly(QProcess &process, const QString &program,
                                          const QStringList &arguments, const QString &folder,
                                          ProcessGroup group = ProcessGroup::Inherited);

} // namespace Platform
