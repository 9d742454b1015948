#pragma once

#include <cstdint>
#include <optional>

class QString;

namespace Tools {

// A regular file opened for reading by the diff engine. It is opened without blocking,
// so a FIFO or device that stands where a file was expected is refused rather than
// waited on, and never follows a last link when asked not to. Opening by the system's
// bytes of a path uses nothing of Qt, so that a program that only diffs files need not
// load it.
class DiffFileReader
{
public:
    enum class Links
    {
        Follow,
        Refuse
    };

    explicit DiffFileReader(const char *nativePath, Links links = Links::Follow);
    // Opens `nativePath` below the folder open as `folder` (a relative path is looked up
    // from there, which spares the system walking the folders above it again).
    DiffFileReader(int folder, const char *nativePath, Links links = Links::Follow);
    explicit DiffFileReader(const QString &path, Links links = Links::Follow);
    ~DiffFileReader();
    DiffFileReader(const DiffFileReader &) = delete;
    DiffFileReader &operator=(const DiffFileReader &) = delete;

    // Whether a regular file was opened.
    bool isOpen() const { return m_fd >= 0; }
    std::int64_t size() const { return m_size; }

    // Reads until `capacity` bytes are in `into` or the file ends: the count read, or
    // none when a read failed. A short read of the system is no end of the file.
    std::optional<std::int64_t> fill(char *into, std::int64_t capacity);

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
};

// Whether two open files hold the same bytes: sizes first, then a chunk of each at a
// time; anything that cannot be read to its end counts as different.
bool sameContents(DiffFileReader &left, DiffFileReader &right);

} // namespace Tools
