#include "core/search_folding.h"

#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace Core {

namespace {

// Building a transliterator parses its rules, far slower than using it, and one
// instance must not be used by two threads at once: each thread keeps its own.
icu::Transliterator *transform(const char *id)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? made.release() : nullptr;
}

icu::Transliterator *hiraganaToKatakana()
{
    thread_local std::unique_ptr<icu::Transliterator> t(transform("Hiragana-Katakana"));
    return t.get();
}

icu::Transliterator *fullToHalfWidth()
{
    thread_local std::unique_ptr<icu::Transliterator> t(transform("Fullwidth-Halfwidth"));
    return t.get();
}

} // namespace

QString foldForSearch(const QString &text)
{
    icu::UnicodeString folded(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    // A transform that could not be made leaves the text as it was.
    if (icu::Transliterator *t = hiraganaToKatakana())
        t->transliterate(folded);
    if (icu::Transliterator *t = fullToHalfWidth())
        t->transliterate(folded);
    folded.toLower(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar *>(folded.getBuffer()), folded.length());
}

} // namespace Core
