#include "core/file_metadata.h"

#include "core/loaded_module.h"

#include "media_probe.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <cmath>

namespace Core {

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
    const int fd = *opened;
    // The name only helps the format guess; the data comes from the open descriptor.
    const QByteArray name =
        Platform::PathCodec::encode(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    double seconds = NAN;
    const bool probed = probe(fd, name.constData(), &seconds);
    (void)fileSystem.closeFile(fd);
    if (!probed || !std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    return seconds;
}

} // namespace Core
