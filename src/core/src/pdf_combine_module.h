#pragma once

// Combining PDFs lives in a module of its own (velmora-combine), loaded with the first
// combination: the PDF library then costs a start of the program nothing.

#include <cstdint>

namespace Core::Detail {

// The calls on open files that the module makes through its caller (the application's
// file system, which a test can make fail) rather than the system's. Each gives what its
// system call would, or the negated errno value.
struct CombineFileCalls
{
    void *context;
    // At most `size` bytes from the file's offset into `into`: the count, 0 at its end.
    std::int64_t (*read)(void *context, int fd, void *into, std::int64_t size);
    // Moves the file's offset as lseek does: the new offset.
    std::int64_t (*seek)(void *context, int fd, std::int64_t offset, int whence);
    // Writes all `size` bytes at `offset`: 0.
    std::int64_t (*writeAt)(void *context, int fd, const void *data, std::int64_t size,
                            std::int64_t offset);
    // Closes a source: 0.
    std::int64_t (*close)(void *context, int fd);
};

// Appends the readable pages of the PDFs read from the open descriptors `sources`, in
// order, into one new document (each source is closed; `names` only name them), and
// writes it to the descriptor that `openOutput(context)` gives once some page was read
// (-1 when there is nowhere to write), which stays open. Every read, write and close goes
// through `calls`. False when no page was read or writing failed.
using CombinePdfs = bool (*)(const CombineFileCalls *calls, const int *sources,
                             const char *const *names, int count, int (*openOutput)(void *context),
                             void *context);

// The module's entry point, of the type above.
constexpr char combinePdfsSymbol[] = "velmoraCombinePdfFiles";

} // namespace Core::Detail
