#include "base64.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VEL_BASE64_AVX2 1
#endif

namespace Remote::Protocol::Detail {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr quint8 invalid = 0xFF;

constexpr std::array<quint8, 256> makeDecodeTable()
{
    std::array<quint8, 256> table{};
    for (auto &entry : table)
        entry = invalid;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<quint8>(i);
    return table;
}

constexpr auto decodeTable = makeDecodeTable();

#ifdef VEL_BASE64_AVX2

// Sealed messages are base64 end to end, and at 64 KiB a byte-at-a-time coder costs
// more than the cipher itself. These follow the AVX2 method of Muła and Lemire: 24
// bytes become 32 characters per step and back. Each returns how much input it used;
// the scalar code finishes the rest.

bool hasAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

__attribute__((target("avx2"))) qsizetype encodeAvx2(const unsigned char *in, qsizetype n,
                                                     char *out)
{
    const __m256i shuffle = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, //
                                             1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i offsets =
        _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, //
                         65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    qsizetype i = 0;
    // Each step reads 28 bytes (two 16-byte loads, 12 apart) and uses 24.
    for (; n - i >= 28; i += 24, out += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 12));
        __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        v = _mm256_shuffle_epi8(v, shuffle);
        const __m256i t0 = _mm256_and_si256(v, _mm256_set1_epi32(0x0fc0fc00));
        const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
        const __m256i t2 = _mm256_and_si256(v, _mm256_set1_epi32(0x003f03f0));
        const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
        const __m256i indices = _mm256_or_si256(t1, t3);
        __m256i reduced = _mm256_subs_epu8(indices, _mm256_set1_epi8(51));
        const __m256i upper = _mm256_cmpgt_epi8(indices, _mm256_set1_epi8(25));
        reduced = _mm256_sub_epi8(reduced, upper);
        const __m256i ascii = _mm256_add_epi8(indices, _mm256_shuffle_epi8(offsets, reduced));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), ascii);
    }
    return i;
}

__attribute__((target("avx2"))) qsizetype decodeAvx2(const unsigned char *in, qsizetype n,
                                                     char *out)
{
    const __m256i lutLow = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                            0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A, //
                                            0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                            0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHigh = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, //
                                             0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i lutRoll =
        _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, //
                         0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i mask2F = _mm256_set1_epi8(0x2f);
    const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, //
                                          2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    qsizetype i = 0;
    // Each step writes 32 bytes of which 24 count; stopping 32 characters early keeps the
    // extra bytes inside the output and leaves the padding to the scalar code.
    for (; n - i >= 64; i += 32, out += 24) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi32(v, 4), mask2F);
        const __m256i lowNibbles = _mm256_and_si256(v, mask2F);
        const __m256i high = _mm256_shuffle_epi8(lutHigh, highNibbles);
        const __m256i low = _mm256_shuffle_epi8(lutLow, lowNibbles);
        if (!_mm256_testz_si256(low, high))
            break; // a character outside the alphabet: the scalar code refuses it
        const __m256i is2F = _mm256_cmpeq_epi8(v, mask2F);
        const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(is2F, highNibbles));
        v = _mm256_add_epi8(v, roll);
        v = _mm256_maddubs_epi16(v, _mm256_set1_epi32(0x01400140));
        v = _mm256_madd_epi16(v, _mm256_set1_epi32(0x00011000));
        v = _mm256_shuffle_epi8(v, pack);
        v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v);
    }
    return i;
}

// With AVX-512 VBMI a byte permutation over a whole register does the table lookups, 48
// bytes become 64 characters per step and back (the same authors' AVX-512 method).

// GCC 12's own permutation intrinsics start from an undefined register, which its
// uninitialised-use warning then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

bool hasAvx512Vbmi()
{
    static const bool available = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) qsizetype
encodeAvx512(const unsigned char *in, qsizetype n, char *out)
{
    // Each group of three bytes a, b, c is spread over four bytes as b a c b, from which
    // one multishift takes the four 6-bit fields.
    const __m512i spread =
        _mm512_setr_epi32(0x01020001, 0x04050304, 0x07080607, 0x0a0b090a, 0x0d0e0c0d, 0x10110f10,
                          0x13141213, 0x16171516, 0x191a1819, 0x1c1d1b1c, 0x1f201e1f, 0x22232122,
                          0x25262425, 0x28292728, 0x2b2c2a2b, 0x2e2f2d2e);
    const __m512i shifts = _mm512_set1_epi64(0x3036242a1016040a);
    const __m512i letters = _mm512_loadu_si512(alphabet);
    qsizetype i = 0;
    // Each step reads 64 bytes and uses 48.
    for (; n - i >= 64; i += 48, out += 64) {
        const __m512i v = _mm512_loadu_si512(in + i);
        const __m512i fields =
            _mm512_multishift_epi64_epi8(shifts, _mm512_permutexvar_epi8(spread, v));
        _mm512_storeu_si512(out, _mm512_permutexvar_epi8(fields, letters));
    }
    return i;
}

constexpr std::array<qint8, 128> makeSevenBitTable()
{
    std::array<qint8, 128> table{};
    for (auto &entry : table)
        entry = qint8(-128);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<qint8>(i);
    return table;
}

constexpr auto sevenBitTable = makeSevenBitTable();

// After the multiply-adds each 32-bit lane holds three decoded bytes, last first; this
// puts the 48 bytes of the 16 lanes in order.
constexpr std::array<char, 64> makePackOrder()
{
    std::array<char, 64> order{};
    for (int lane = 0; lane < 16; ++lane) {
        for (int j = 0; j < 3; ++j)
            order[size_t(3 * lane + j)] = char(4 * lane + 2 - j);
    }
    return order;
}

constexpr auto packOrder = makePackOrder();

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) qsizetype
decodeAvx512(const unsigned char *in, qsizetype n, char *out)
{
    // The lookup uses the low seven bits of each character; characters with the high bit
    // set, and those outside the alphabet (which look up a value with it set), fail.
    const __m512i low = _mm512_loadu_si512(sevenBitTable.data());
    const __m512i high = _mm512_loadu_si512(sevenBitTable.data() + 64);
    const __m512i pack = _mm512_loadu_si512(packOrder.data());
    qsizetype i = 0;
    for (; n - i >= 64; i += 64, out += 48) {
        const __m512i v = _mm512_loadu_si512(in + i);
        const __m512i values = _mm512_permutex2var_epi8(low, v, high);
        if (_mm512_movepi8_mask(_mm512_or_si512(values, v)) != 0)
            break; // a character outside the alphabet: the code after this refuses it
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
        const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        _mm512_mask_storeu_epi8(out, 0x0000FFFFFFFFFFFFull, _mm512_permutexvar_epi8(pack, groups));
    }
    return i;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

void encodeScalar(const unsigned char *in, qsizetype n, char *o)
{
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const quint32 v = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8) | in[i + 2];
        *o++ = alphabet[(v >> 18) & 63];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = alphabet[v & 63];
    }
    if (n - i == 1) {
        const quint32 v = quint32(in[i]) << 16;
        *o++ = alphabet[(v >> 18) & 63];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (n - i == 2) {
        const quint32 v = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8);
        *o++ = alphabet[(v >> 18) & 63];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = '=';
    }
}

// Decodes whole groups without padding; false at the first character outside the
// alphabet.
bool decodeGroupsScalar(const unsigned char *in, qsizetype n, char *o)
{
    for (qsizetype i = 0; i < n; i += 4) {
        const quint8 a = decodeTable[in[i]], b = decodeTable[in[i + 1]];
        const quint8 c = decodeTable[in[i + 2]], d = decodeTable[in[i + 3]];
        // Valid values are below 64, so any invalid character sets a high bit.
        if ((a | b | c | d) & 0xC0)
            return false;
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | d;
        *o++ = char(v >> 16);
        *o++ = char(v >> 8);
        *o++ = char(v);
    }
    return true;
}

} // namespace

void toBase64Into(QByteArrayView bytes, char *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype used = 0;
#ifdef VEL_BASE64_AVX2
    if (hasAvx512Vbmi())
        used = encodeAvx512(in, bytes.size(), out);
    if (hasAvx2())
        used += encodeAvx2(in + used, bytes.size() - used, out + used / 3 * 4);
#endif
    encodeScalar(in + used, bytes.size() - used, out + used / 3 * 4);
}

QByteArray toBase64(QByteArrayView bytes)
{
    QByteArray out((bytes.size() + 2) / 3 * 4, Qt::Uninitialized);
    toBase64Into(bytes, out.data());
    return out;
}

std::optional<qsizetype> decodedSize(QByteArrayView text)
{
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return std::nullopt;
    if (n == 0)
        return 0;
    qsizetype padding = 0;
    if (text[n - 1] == '=')
        padding = text[n - 2] == '=' ? 2 : 1;
    return n / 4 * 3 - padding;
}

bool fromBase64StrictInto(QByteArrayView text, char *out)
{
    const auto size = decodedSize(text);
    if (!size)
        return false;
    const qsizetype n = text.size();
    if (n == 0)
        return true;
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype padding = n / 4 * 3 - *size;
    const qsizetype fullEnd = padding ? n - 4 : n;
    qsizetype used = 0;
#ifdef VEL_BASE64_AVX2
    if (hasAvx512Vbmi())
        used = decodeAvx512(in, fullEnd, out);
    if (hasAvx2())
        used += decodeAvx2(in + used, fullEnd - used, out + used / 4 * 3);
#endif
    if (!decodeGroupsScalar(in + used, fullEnd - used, out + used / 4 * 3))
        return false;
    if (padding) {
        const qsizetype i = n - 4;
        const quint8 a = decodeTable[in[i]], b = decodeTable[in[i + 1]];
        const quint8 c = padding == 1 ? decodeTable[in[i + 2]] : quint8(0);
        if ((a | b | c) & 0xC0)
            return false;
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6);
        char *o = out + fullEnd / 4 * 3;
        *o++ = char(v >> 16);
        if (padding == 1)
            *o = char(v >> 8);
    }
    return true;
}

std::optional<QByteArray> fromBase64Strict(QByteArrayView text)
{
    const auto size = decodedSize(text);
    if (!size)
        return std::nullopt;
    QByteArray out(*size, Qt::Uninitialized);
    if (!fromBase64StrictInto(text, out.data()))
        return std::nullopt;
    return out;
}

} // namespace Remote::Protocol::Detail
