#pragma once

#include <QByteArrayView>

#include <cstring>

// The converter works on the UTF-8 bytes of the text; these read single characters where
// it must know what they are (spaces and digits of any script).
namespace Core::MarkdownToHTML::Detail {

// The first `c` at or after `from`, or -1.
inline qsizetype find(QByteArrayView text, char c, qsizetype from)
{
    if (from >= text.size())
        return -1;
    const void *at = std::memchr(text.data() + from, c, size_t(text.size() - from));
    return at ? static_cast<const char *>(at) - text.data() : -1;
}

// The character that starts at `i`, and how many bytes it takes. A byte that starts no
// well-formed character reads as U+FFFD, one byte long.
inline char32_t codePointAt(QByteArrayView s, qsizetype i, qsizetype *width = nullptr)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    qsizetype length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        length = 1;
        code = lead;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07;
    }
    bool wellFormed = length > 0 && i + length <= s.size();
    for (qsizetype k = 1; wellFormed && k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        wellFormed = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
    }
    if (width)
        *width = wellFormed ? length : 1;
    return wellFormed ? code : char32_t(0xFFFD);
}

// Where the character that ends just before `end` starts.
inline qsizetype characterStartBefore(QByteArrayView s, qsizetype end)
{
    qsizetype start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

} // namespace Core::MarkdownToHTML::Detail
