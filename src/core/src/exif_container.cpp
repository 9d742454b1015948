/*
 * Passes non-empty bytes to the EXIF module's entry point; nothing when it is missing or fails.
 */
#include "exif_container.h"

#include "core/loaded_module.h"

#include "exif_container_module.h"

namespace Core {

std::optional<ExifFacts> readContainerExif(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // Resolved once, at the first call, and reused after, even when null.
    static const auto read = reinterpret_cast<Detail::ReadContainerExif>(
        loadedModuleEntry("velmora-exif.so", VELMORA_EXIF_MODULE, Detail::readContainerExifSymbol));
    ExifFacts facts;
    if (!read || !read(&bytes, &facts))
        return std::nullopt;
    return facts;
}

} // namespace Core
