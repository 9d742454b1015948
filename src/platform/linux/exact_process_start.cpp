#include "platform/exact_process_start.h"

#include "platform/child_signals.h"
#include "platform/path_codec.h"

#include <QByteArray>
#include <QList>
#include <QProcess>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern char **environ;

namespace Platform {

namespace {

// Everything the child needs, made before the fork: between fork and exec the child may
// only make calls that allocate nothing.
struct ChildPlan
{
    QList<QByteArray> strings; // the program, then its arguments
    std::vector<char *> argv;
    QByteArray folder;
    int reportEnd = -1;
    bool ownGroup = false;
};

[[noreturn]] void failChild(int reportEnd)
{
    const int error = errno;
    (void)::write(reportEnd, &error, sizeof error);
    ::_exit(127);
}

void execChild(const ChildPlan &plan)
{
    restoreSignalsInChild();
    if (plan.ownGroup)
        ::setpgid(0, 0);
    if (!plan.folder.isEmpty() && ::chdir(plan.folder.constData()) != 0)
        failChild(plan.reportEnd);
    ::execve(plan.argv[0], plan.argv.data(), environ);
    failChild(plan.reportEnd);
}

} // namespace

StartReport::StartReport(int readEnd) : m_readEnd(readEnd) {}

StartReport::~StartReport()
{
    if (m_readEnd >= 0)
        ::close(m_readEnd);
}

int StartReport::error()
{
    if (!m_error) {
        // The child wrote before it ended, so a report is there by now or never comes.
        int reported = 0;
        const ssize_t got = ::read(m_readEnd, &reported, sizeof reported);
        m_error = got == ssize_t(sizeof reported) ? reported : 0;
        ::close(m_readEnd);
        m_readEnd = -1;
    }
    return *m_error;
}

std::shared_ptr<StartReport> startExactly(QProcess &process, const QString &program,
                                          const QStringList &arguments, const QString &folder,
                                          ProcessGroup group)
{
    // Close-on-exec: the report channel closes by itself once the program runs, and no
    // other program started meanwhile keeps it.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto plan = std::make_shared<ChildPlan>();
    plan->strings.append(PathCodec::encode(program));
    for (const QString &argument : arguments)
        plan->strings.append(PathCodec::encode(argument));
    for (QByteArray &string : plan->strings)
        plan->argv.push_back(string.data());
    plan->argv.push_back(nullptr);
    plan->folder = PathCodec::encode(folder);
    plan->reportEnd = ends[1];
    plan->ownGroup = group == ProcessGroup::Own;

    // QProcess forks and sets up the channels; the child then runs our plan instead of
    // QProcess's own exec, which would get the texts in the locale's encoding.
    process.setProgram(program);
    process.setArguments({});
    process.setWorkingDirectory({});
    process.setChildProcessModifier([plan] { execChild(*plan); });
    process.start();
    process.setChildProcessModifier({});
    ::close(ends[1]);
    return std::make_shared<StartReport>(ends[0]);
}

} // namespace Platform
