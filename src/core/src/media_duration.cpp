#include "core/file_metadata.h"

#include "core/loaded_module.h"

#include "media_probe.h"
#include "module_answer.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <cmath>

namespace Core {

namespace {

// The probed file's reads, through the file system the caller gave.
struct MediaFile
{
    Platform::FileSystem &fileSystem;
    int fd;

    static MediaFile &of(void *context) { return *static_cast<MediaFile *>(context); }
    static std::int64_t read(void *context, void *into, std::int64_t size)
    {
        return Detail::moduleAnswer(of(context).fileSystem.readSome(of(context).fd, into, size));
    }
    static std::int64_t seek(void *context, std::int64_t offset, int whence)
    {
        return Detail::moduleAnswer(
            of(context).fileSystem.seekFile(of(context).fd, offset, whence));
    }
    static std::int64_t size(void *context)
    {
        const Platform::Result<Platform::OpenFileStatus> status =
            of(context).fileSystem.statusOfOpenFile(of(context).fd);
        return status ? status->size : Detail::moduleFailure(status.error());
    }
};

} // namespace

std::optional<double> mediaDuration(Platform::FileSystem &fileSystem, const QString &path)
{
    // Loaded with the first file probed; without the module no file has a duration.
    static const auto probe = reinterpret_cast<Detail::ProbeMediaDuration>(loadedModuleEntry(
        "velmora-media.so", VELMORA_MEDIA_MODULE, Detail::probeMediaDurationSymbol));
    if (!probe)
        return std::nullopt;
    const Platform::Result<int> opened = fileSystem.openRegularFile(path);
    if (!opened)
        return std::nullopt;
    MediaFile file{fileSystem, *opened};
    const Detail::MediaReads reads{&file, &MediaFile::read, &MediaFile::seek, &MediaFile::size};
    // The name only helps the format guess; the data comes through the reads.
    const QByteArray name =
        Platform::PathCodec::encode(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    double seconds = NAN;
    const bool probed = probe(&reads, name.constData(), &seconds);
    (void)fileSystem.closeFile(file.fd);
    if (!probed || !std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    return seconds;
}

} // namespace Core
