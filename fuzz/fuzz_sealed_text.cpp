// Sealed texts as they arrive from the network, through both forms of open().

#include "remote_protocol/remote_sealer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A sealer per input: one kept across inputs would remember every nonce it opened,
    // and that growth looks like a leak to the fuzzer.
    const Remote::Protocol::RemoteSealer sealer(QStringLiteral("fuzzing-token"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)sealer.openUtf8(bytes);
    (void)sealer.open(QString::fromUtf8(bytes));
    // Whatever was read, a sealed copy of it must open again to the same text.
    const QString text = QString::fromUtf8(bytes);
    const auto reopened = sealer.open(sealer.seal(text));
    if (!reopened || *reopened != QString::fromUtf8(text.toUtf8()))
        __builtin_trap();
    return 0;
}
