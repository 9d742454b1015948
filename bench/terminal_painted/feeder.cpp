// The program every terminal of the painted-output benchmark runs: it writes the grid
// its terminal has (COLUMNS ROWS) to the file "grid" of the handshake folder, and again
// whenever the terminal is resized (a pane laid out after its shell started), says it is
// ready, waits for the word to go, writes the output file to its standard output (the
// terminal) as cat does, makes the file "written" in the handshake folder once the
// terminal has taken the last byte, and then waits without printing until it is ended,
// so the terminal keeps showing the last screen.
//
// Usage: bench_terminal_feeder FILE FOLDER, or with no arguments (as a login shell,
// which gets none) the same two from BENCH_FEED_FILE and BENCH_FEED_FOLDER. FOLDER
// holds the two named pipes of the handshake: "ready" and "go".

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// As cat reads and writes.
constexpr size_t blockSize = 128 * 1024;

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= size_t(wrote);
    }
    return true;
}

// The grid file's path and that of the file it is written to first, set before the
// resize handler is installed; the handler only reads them.
std::string gridPath;
std::string gridScratchPath;

// Digits of a number into `out`, returning the end; only what a signal handler may use.
char *appendNumber(char *out, unsigned number)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// Written aside and renamed into place, so that a reader never sees a half-written grid.
// Runs in the resize handler too, so it calls only async-signal-safe functions.
void writeGrid()
{
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return;
    const int file =
        ::open(gridScratchPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    char text[32];
    char *end = appendNumber(text, size.ws_col);
    *end++ = ' ';
    end = appendNumber(end, size.ws_row);
    *end++ = '\n';
    const bool wrote = writeAll(file, text, size_t(end - text));
    ::close(file);
    if (wrote)
        ::rename(gridScratchPath.c_str(), gridPath.c_str());
}

void gridChanged(int)
{
    const int saved = errno;
    writeGrid();
    errno = saved;
}

// The grid now and after every resize: a terminal may start its program before it has
// its final size.
void reportGrid(const std::string &folder)
{
    gridPath = folder + "/grid";
    gridScratchPath = folder + "/grid.new";
    struct sigaction action
    {
    };
    action.sa_handler = gridChanged;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Held back while the first grid is written, so that the handler never writes it at
    // the same time.
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &resize, nullptr);
    ::sigaction(SIGWINCH, &action, nullptr);
    writeGrid();
    ::sigprocmask(SIG_UNBLOCK, &resize, nullptr);
}

bool handshake(const std::string &folder)
{
    reportGrid(folder);
    const int ready = ::open((folder + "/ready").c_str(), O_WRONLY | O_CLOEXEC);
    if (ready < 0)
        return false;
    const bool told = writeAll(ready, "r", 1);
    ::close(ready);
    const int go = ::open((folder + "/go").c_str(), O_RDONLY | O_CLOEXEC);
    if (go < 0 || !told)
        return false;
    char word = 0;
    ssize_t got = 0;
    while ((got = ::read(go, &word, 1)) < 0 && errno == EINTR) {
    }
    ::close(go);
    return got == 1;
}

} // namespace

int main(int argc, char **argv)
{
    const char *file = argc > 2 ? argv[1] : std::getenv("BENCH_FEED_FILE");
    const char *folder = argc > 2 ? argv[2] : std::getenv("BENCH_FEED_FOLDER");
    if (!file || !folder)
        return 2;
    const int input = ::open(file, O_RDONLY | O_CLOEXEC);
    if (input < 0 || !handshake(folder))
        return 1;
    static char buffer[blockSize];
    bool whole = false;
    for (;;) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        whole = got == 0;
        if (got <= 0 || !writeAll(STDOUT_FILENO, buffer, size_t(got)))
            break;
    }
    ::close(input);
    // What the output left on the screen before its end may look like the end: the
    // benchmark takes the end only once this file is there.
    if (whole)
        ::close(::open((std::string(folder) + "/written").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC,
                       0600));
    for (;;)
        ::pause();
}
