#include "core/utf8_check.h"

#include <QtGlobal>

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VEL_UTF8_CHECK_X86 1
#endif

namespace Core {

namespace {

// How many bytes from the start are ASCII, in whole blocks of the vector width; the rest
// is left to the byte-wise check.
#ifdef VEL_UTF8_CHECK_X86

__attribute__((target("avx512f,avx512bw"))) qsizetype asciiPrefixAvx512(const char *data,
                                                                        qsizetype size)
{
    qsizetype i = 0;
    for (; size - i >= 64; i += 64) {
        if (_mm512_movepi8_mask(_mm512_loadu_si512(data + i)) != 0)
            break;
    }
    return i;
}

__attribute__((target("avx2"))) qsizetype asciiPrefixAvx2(const char *data, qsizetype size)
{
    qsizetype i = 0;
    for (; size - i >= 32; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i));
        if (_mm256_movemask_epi8(v) != 0)
            break;
    }
    return i;
}

qsizetype asciiPrefix(const char *data, qsizetype size)
{
    static const bool avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx512)
        return asciiPrefixAvx512(data, size);
    return avx2 ? asciiPrefixAvx2(data, size) : 0;
}

#else

qsizetype asciiPrefix(const char *, qsizetype)
{
    return 0;
}

#endif

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    qsizetype ascii = asciiPrefix(bytes.data(), bytes.size());
    // Eight bytes at a time up to the first that is not ASCII; every position before it
    // starts a character, so the check goes on from there.
    for (; bytes.size() - ascii >= 8; ascii += 8) {
        quint64 word = 0;
        std::memcpy(&word, bytes.data() + ascii, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    return bytes.sliced(ascii).isValidUtf8();
}

} // namespace Core
