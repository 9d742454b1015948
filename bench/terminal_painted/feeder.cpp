// The program every terminal of the painted-output benchmark runs: it writes the grid
// its terminal has (COLUMNS ROWS) to the file "grid" of the handshake folder, says it is
// ready, waits for the word to go, writes the output file to its standard output (the
// terminal) as cat does, and then waits without printing until it is ended, so the
// terminal keeps showing the last screen.
//
// Usage: bench_terminal_feeder FILE FOLDER, or with no arguments (as a login shell,
// which gets none) the same two from BENCH_FEED_FILE and BENCH_FEED_FOLDER. FOLDER
// holds the two named pipes of the handshake: "ready" and "go".

#include <cerrno>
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

void writeGrid(const std::string &folder)
{
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return;
    const int file =
        ::open((folder + "/grid").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    const std::string text = std::to_string(size.ws_col) + ' ' + std::to_string(size.ws_row) + '\n';
    (void)writeAll(file, text.data(), text.size());
    ::close(file);
}

bool handshake(const std::string &folder)
{
    writeGrid(folder);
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
    for (;;) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !writeAll(STDOUT_FILENO, buffer, size_t(got)))
            break;
    }
    ::close(input);
    for (;;)
        ::pause();
}
