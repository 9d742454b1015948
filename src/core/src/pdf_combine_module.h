#pragma once

// Combining PDFs lives in a module of its own (velmora-combine), loaded with the first
// combination: the PDF library then costs a start of the program nothing.

namespace Core::Detail {

// Appends the readable pages of the PDFs read from the open descriptors `sources`, in
// order, into one new document (each descriptor is closed; `names` only name them), and
// writes it to the descriptor that `openOutput(context)` gives once some page was read
// (-1 when there is nowhere to write). False when no page was read or writing failed.
using CombinePdfs = bool (*)(const int *sources, const char *const *names, int count,
                             int (*openOutput)(void *context), void *context);

// The module's entry point, of the type above.
constexpr char combinePdfsSymbol[] = "velmoraCombinePdfs";

} // namespace Core::Detail
