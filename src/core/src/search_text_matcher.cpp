#include "search_text_matcher.h"

#include "core/quick_search_folding.h"
#include "core/search_folding.h"

#include "platform/path_codec.h"

#include <cstring>

namespace Core {

namespace {

struct ByteScan
{
    bool nonAscii = false;
    bool nul = false;
};

// Lower-cases the ASCII letters of `in` into `out` and tells what else the bytes hold,
// in one pass the compiler can vectorise.
ByteScan lowerAscii(QByteArrayView in, QByteArray &out)
{
    out.resize(in.size());
    const auto *source = reinterpret_cast<const unsigned char *>(in.data());
    auto *target = reinterpret_cast<unsigned char *>(out.data());
    unsigned char all = 0;
    unsigned char nul = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const unsigned char c = source[i];
        all |= c;
        nul |= static_cast<unsigned char>(c == 0);
        target[i] =
            static_cast<unsigned char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
    }
    return {(all & 0x80) != 0, nul != 0};
}

// Whether UTF-8 text may hold a character whose folded form has ASCII in it: the
// full-width forms, the ideographic space, the dotted capital I and the Kelvin sign.
// Text without any of them folds to no ASCII beyond its own, which an ASCII search text
// has already been looked for in.
bool mayFoldToAscii(QByteArrayView text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        const unsigned char lead = bytes[i];
        if (lead < 0xC4)
            continue;
        const unsigned char next = bytes[i + 1];
        const bool third = i + 2 < size;
        if ((lead == 0xEF && (next == 0xBC || next == 0xBD)) || (lead == 0xC4 && next == 0xB0) ||
            (third && lead == 0xE3 && next == 0x80 && bytes[i + 2] == 0x80) ||
            (third && lead == 0xE2 && next == 0x84 && bytes[i + 2] == 0xAA))
            return true;
    }
    return false;
}

bool containsBytes(const QByteArray &haystack, const QByteArray &needle)
{
    return ::memmem(haystack.constData(), size_t(haystack.size()), needle.constData(),
                    size_t(needle.size())) != nullptr;
}

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

SearchTextMatcher::SearchTextMatcher(const QString &text) : m_folded(foldForSearch(text))
{
    if (isAscii(m_folded))
        m_ascii = m_folded.toLatin1();
}

bool SearchTextMatcher::matchesName(QByteArrayView name) const
{
    return matchesBytes(name, false);
}

bool SearchTextMatcher::matchesContents(QByteArrayView contents) const
{
    return matchesBytes(contents, true);
}

bool SearchTextMatcher::matchesBytes(QByteArrayView bytes, bool isText) const
{
    if (m_folded.isEmpty())
        return false;
    thread_local QByteArray lowered;
    const ByteScan scan = lowerAscii(bytes, lowered);
    bool found = false;
    if (isText && scan.nul)
        found = false;
    else if (!m_ascii.isEmpty() && containsBytes(lowered, m_ascii))
        found = true;
    else if (scan.nonAscii && (m_ascii.isEmpty() || mayFoldToAscii(bytes))) {
        // Only text beyond ASCII can fold into something other than its lower case.
        const QString decoded =
            isText ? QString::fromUtf8(bytes) : Platform::PathCodec::decode(bytes);
        found = quickFoldForSearch(decoded).contains(m_folded);
    }
    releaseIfLarge(lowered);
    return found;
}

} // namespace Core
