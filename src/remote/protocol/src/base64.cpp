#include "base64.h"

#include <array>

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

} // namespace

QByteArray toBase64(QByteArrayView bytes)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    QByteArray out((n + 2) / 3 * 4, Qt::Uninitialized);
    char *o = out.data();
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
    return out;
}

std::optional<QByteArray> fromBase64Strict(QByteArrayView text)
{
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return std::nullopt;
    if (n == 0)
        return QByteArray();
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    qsizetype padding = 0;
    if (in[n - 1] == '=')
        padding = in[n - 2] == '=' ? 2 : 1;
    QByteArray out(n / 4 * 3 - padding, Qt::Uninitialized);
    char *o = out.data();
    const qsizetype fullEnd = padding ? n - 4 : n;
    for (qsizetype i = 0; i < fullEnd; i += 4) {
        const quint8 a = decodeTable[in[i]], b = decodeTable[in[i + 1]];
        const quint8 c = decodeTable[in[i + 2]], d = decodeTable[in[i + 3]];
        // Valid values are below 64, so any invalid character sets a high bit.
        if ((a | b | c | d) & 0xC0)
            return std::nullopt;
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | d;
        *o++ = char(v >> 16);
        *o++ = char(v >> 8);
        *o++ = char(v);
    }
    if (padding) {
        const qsizetype i = n - 4;
        const quint8 a = decodeTable[in[i]], b = decodeTable[in[i + 1]];
        const quint8 c = padding == 1 ? decodeTable[in[i + 2]] : quint8(0);
        if ((a | b | c) & 0xC0)
            return std::nullopt;
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6);
        *o++ = char(v >> 16);
        if (padding == 1)
            *o++ = char(v >> 8);
    }
    return out;
}

} // namespace Remote::Protocol::Detail
