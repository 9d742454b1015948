/*
 * Checks that bytes are strict UTF-8 while passing over ASCII quickly. When the processor has
 * AVX2, a scan skips the leading ASCII run in 32-byte steps. The main loop then skips eight ASCII
 * bytes at a time and checks each multibyte sequence by its lead byte and the allowed range of the
 * byte after it.
 */
#include "utf8.h"

#include <QtGlobal>

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VEL_UTF8_AVX2 1
#endif

namespace Remote::Protocol::Detail {

namespace {

#ifdef VEL_UTF8_AVX2
// The length of the leading run of ASCII, 32 bytes at a time (a whole multiple of 32).
__attribute__((target("avx2"))) qsizetype asciiPrefixAvx2(const unsigned char *s, qsizetype n)
{
    qsizetype i = 0;
    for (; n - i >= 32; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        if (_mm256_movemask_epi8(v) != 0)
            break;
    }
    return i;
}
#endif

qsizetype asciiPrefix(const unsigned char *s, qsizetype n)
{
#ifdef VEL_UTF8_AVX2
    // The check runs once per process. Without AVX2 the prefix is 0, and the word loop below does
    // all the skipping.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return asciiPrefixAvx2(s, n);
#endif
    Q_UNUSED(s);
    Q_UNUSED(n);
    return 0;
}

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = asciiPrefix(s, n);
    while (i < n) {
        // Most messages are plain ASCII JSON: skip eight bytes at a time while none has the
        // high bit set.
        while (n - i >= 8) {
            quint64 word;
            std::memcpy(&word, s + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        qsizetype extra;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong two-byte forms, so they are rejected, along with
        // bare continuation bytes and F5 and above.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // The second byte's range is narrowed: after E0 it must be A0 to BF (no overlong
            // form), after ED 80 to 9F (no surrogates), after F0 90 to BF, and after F4 80 to 8F
            // (nothing above U+10FFFF).
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // A lead byte needs extra more bytes after it: E2 82 at the very end gives n - i = 2,
        // which is not more than 2, so it fails.
        if (n - i <= extra)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (qsizetype k = 2; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace Remote::Protocol::Detail
