#pragma once

// The probing of audio and video files lives in a module of its own (velmora-media),
// loaded with the first file probed: the codec libraries, a hundred or so, then cost a
// start of the program nothing.

namespace Core::Detail {

// The duration in seconds of the audio or video read from the open descriptor `fd`
// (which stays open), `name` being the file's name, which only helps the format guess.
// False when it is no file of an allowed format or has no duration.
using ProbeMediaDuration = bool (*)(int fd, const char *name, double *seconds);

// The module's entry point, of the type above.
constexpr char probeMediaDurationSymbol[] = "velmoraProbeMediaDuration";

} // namespace Core::Detail
