/*
 * Turns a NUL-terminated system name into text: all-ASCII names are read as Latin-1, all others go
 * through Platform::PathCodec::decode.
 */
#include "diff_native_path.h"

#include "platform/path_codec.h"

#include <cstring>

namespace Tools {

QString nameFromNative(const char *name)
{
    const qsizetype length = qsizetype(std::strlen(name));
    for (qsizetype i = 0; i < length; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return Platform::PathCodec::decode(QByteArrayView(name, length));
    return QString::fromLatin1(name, length);
}

} // namespace Tools
