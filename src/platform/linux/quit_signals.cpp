#include "platform/quit_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {
namespace {

constexpr std::array quitSignals{SIGTERM, SIGINT, SIGHUP};

// The write end the handler uses; -1 while nobody listens.
volatile sig_atomic_t s_writeEnd = -1;

void onQuitSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int descriptor = s_writeEnd;
    if (descriptor >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a request; losing this one changes nothing.
        (void)::write(descriptor, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

LinuxQuitSignals::LinuxQuitSignals(QObject *parent) : QuitSignals(parent)
{
    // Another instance already listens (a program that makes its services twice).
    if (s_writeEnd >= 0)
        return;
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readEnd = ends[0];
    s_writeEnd = ends[1];
    auto *notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &LinuxQuitSignals::readPending);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Reads and waits the signal interrupts go on as if nothing happened.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : quitSignals)
        sigaction(signalNumber, &action, nullptr);
}

LinuxQuitSignals::~LinuxQuitSignals()
{
    if (m_readEnd < 0)
        return;
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (const int signalNumber : quitSignals)
        sigaction(signalNumber, &defaults, nullptr);
    const int writeEnd = s_writeEnd;
    s_writeEnd = -1;
    ::close(writeEnd);
    ::close(m_readEnd);
}

void LinuxQuitSignals::readPending()
{
    std::array<unsigned char, 16> bytes{};
    int last = 0;
    ssize_t count = 0;
    while ((count = ::read(m_readEnd, bytes.data(), bytes.size())) > 0)
        last = bytes[static_cast<size_t>(count) - 1];
    // Several signals before the loop ran ask for one quit.
    if (last != 0)
        Q_EMIT quitRequested(last);
}

} // namespace Platform
