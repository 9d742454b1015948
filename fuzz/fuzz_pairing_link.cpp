// Pairing links as a scanned QR code delivers them, and the keyed JSON form of a pairing.
// What is accepted must be accepted again, the same, after being written back out.

#include "remote_protocol/remote_pairing.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (const auto keyed = RemotePairing::fromKeyedJson(document.object())) {
        if (RemotePairing::fromKeyedJson(keyed->toKeyedJson()) != keyed)
            __builtin_trap();
    }
    return 0;
}
