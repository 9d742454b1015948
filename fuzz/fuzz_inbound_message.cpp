// Message JSON through both readers. What a reader accepts must survive being written
// and read again.

#include "remote_protocol/remote_messages.h"

#include <cstddef>
#include <cstdint>

using namespace Remote::Protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto inbound = RemoteInbound::decodeUtf8(bytes)) {
        if (!RemoteInbound::decode(inbound->encoded()))
            __builtin_trap();
    }
    if (const auto outbound = RemoteOutbound::decodeUtf8(bytes)) {
        if (!RemoteOutbound::decode(outbound->encoded()))
            __builtin_trap();
    }
    (void)RemoteInbound::decode(QString::fromUtf8(bytes));
    return 0;
}
