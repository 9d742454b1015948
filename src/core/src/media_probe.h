#pragma once

// The probing of audio and video files lives in a module of its own (velmora-media),
// loaded with the first file probed: the codec libraries, a hundred or so, then cost a
// start of the program nothing.

#include <cstdint>

namespace Core::Detail {

// The reads of the file probed, which the module makes through these calls of its caller
// (the application's file system, which a test can make fail) rather than the system's.
// Each gives what its system call would, or the negated errno value.
struct MediaReads
{
    void *context;
    // At most `size` bytes from the file's offset into `into`: the count, 0 at its end.
    std::int64_t (*read)(void *context, void *into, std::int64_t size);
    // Moves the offset as lseek does: the new offset.
    std::int64_t (*seek)(void *context, std::int64_t offset, int whence);
    // The file's size.
    std::int64_t (*size)(void *context);
};

// The duration in seconds of the audio or video read through `file`, `name` being the
// file's name, which only helps the format guess. False when it is no file of an allowed
// format, has no duration, or a read fails.
using ProbeMediaDuration = bool (*)(const MediaReads *file, const char *name, double *seconds);

// The module's entry point, of the type above.
constexpr char probeMediaDurationSymbol[] = "velmoraProbeMediaReads";

} // namespace Core::Detail
