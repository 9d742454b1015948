#pragma once

#include <string>
#include <string_view>

namespace Tools {

// The composed form (NFC) of a line of valid UTF-8, written to `out`. False when the
// line is composed already, or when the normaliser cannot be had; the line then stands
// as it is. The Unicode library is loaded on the first call, not at start-up: most
// files never need it, and loading it costs a program that only prints a diff more
// than the diff itself.
bool composeUtf8(std::string_view line, std::string &out);

} // namespace Tools
