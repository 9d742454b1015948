/*
 * Reads a media file's duration with libavformat, which gets its bytes only through the callbacks
 * of a MediaReads table and never opens the file itself. The exported entry point wraps that table
 * in a custom I/O context. It limits the demuxers and protocols, refuses nested opens and bounds
 * the whole probe with one deadline. Probe frees both contexts on every return.
 */
#include "media_probe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <chrono>
#include <mutex>
#include <type_traits>

namespace {

using Clock = std::chrono::steady_clock;
// A damaged or hostile file must not keep a worker busy: probing stops after this.
constexpr auto probeTimeLimit = std::chrono::seconds(3);
// libavformat may replace this buffer while reading, so cleanup frees io->buffer rather than the
// pointer allocated here.
constexpr int ioBufferSize = 64 * 1024;

// Demuxers of ordinary audio and video files. Playlist and concatenation formats are
// left out: they would open further files named inside the probed one.
const char *const allowedFormats =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mp3,aac,flac,ogg,wav,w64,avi,asf,mpeg,mpegts,"
    "flv,aiff,ape,wv,amr,caf,dsf,tak,mpc,mpc8";

struct Source
{
    const Core::Detail::MediaReads *file = nullptr;
    Clock::time_point deadline;
};

// A read of 0 becomes AVERROR_EOF so the demuxer sees the end of the file; a negative read is a
// negated errno, so -5 becomes AVERROR(5).
int readPacket(void *opaque, uint8_t *buffer, int size)
{
    const Core::Detail::MediaReads &file = *static_cast<Source *>(opaque)->file;
    const std::int64_t got = file.read(file.context, buffer, size);
    if (got == 0)
        return AVERROR_EOF;
    return got < 0 ? AVERROR(int(-got)) : int(got);
}

// AVSEEK_SIZE asks for the total size rather than a move; the AVSEEK_FORCE bit is cleared so the
// seek callback gets only the position mode.
int64_t seekTo(void *opaque, int64_t offset, int whence)
{
    const Core::Detail::MediaReads &file = *static_cast<Source *>(opaque)->file;
    if (whence == AVSEEK_SIZE)
        return file.size(file.context);
    return file.seek(file.context, offset, whence & ~AVSEEK_FORCE);
}

// A nonzero answer makes libavformat abandon the call in progress; one deadline covers both
// opening and stream analysis.
int interrupted(void *opaque)
{
    return Clock::now() > static_cast<Source *>(opaque)->deadline ? 1 : 0;
}

// No nested resources: every attempt of a demuxer to open another file or URL fails.
int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

// Owns the probe's contexts, whatever step fails.
struct Probe
{
    AVFormatContext *format = nullptr;
    AVIOContext *io = nullptr;

    ~Probe()
    {
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

} // namespace

// False on allocation failure, open failure or unknown duration; `seconds` is written only on
// success.
extern "C" __attribute__((visibility("default"))) bool
velmoraProbeMediaReads(const Core::Detail::MediaReads *file, const char *name, double *seconds)
{
    static_assert(
        std::is_same_v<decltype(&velmoraProbeMediaReads), Core::Detail::ProbeMediaDuration>);
    static std::once_flag quiet;
    // The log level is process-wide, so it is set once.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    Source source{file, Clock::now() + probeTimeLimit};
    Probe probe;
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    probe.io =
        buffer ? avio_alloc_context(buffer, ioBufferSize, 0, &source, readPacket, nullptr, seekTo)
               : nullptr;
    probe.format = probe.io ? avformat_alloc_context() : nullptr;
    if (!probe.format) {
        // Without an I/O context nothing owns the buffer yet; once io exists, Probe frees the
        // buffer with it.
        if (!probe.io)
            av_free(buffer);
        return false;
    }
    probe.format->pb = probe.io;
    // With custom I/O, closing the input leaves pb alone, so Probe frees it itself.
    probe.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    probe.format->interrupt_callback = {interrupted, &source};
    probe.format->io_open = refuseNestedOpen;

    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", allowedFormats, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result = avformat_open_input(&probe.format, name, nullptr, &options);
    av_dict_free(&options);
    // When the header gives no duration, stream analysis may estimate one. The duration is in
    // AV_TIME_BASE units (microseconds), so 3500000 gives 3.5 seconds.
    if (result == 0 && probe.format->duration == AV_NOPTS_VALUE)
        result = avformat_find_stream_info(probe.format, nullptr) < 0 ? -1 : 0;
    if (result != 0 || probe.format->duration == AV_NOPTS_VALUE)
        return false;
    *seconds = double(probe.format->duration) / AV_TIME_BASE;
    return true;
}
