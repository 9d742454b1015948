// Pairing links as a scanned QR code delivers them. A link that is accepted must be
// accepted again after being written back out.

#include "remote_protocol/remote_pairing.h"

#include <cstddef>
#include <cstdint>

using Remote::Protocol::RemotePairing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto pairing = RemotePairing::fromUrl(text)) {
        if (!RemotePairing::fromUrl(pairing->url()))
            __builtin_trap();
    }
    return 0;
}
