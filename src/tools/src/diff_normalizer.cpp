#include "diff_normalizer.h"

#include "platform/native_library.h"
#include "platform/native_memory.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <vector>

// The library's entry points carry its version in their names; the headers spell them.
#define VEL_DIFF_NAME(x) VEL_DIFF_NAME_OF(x)
#define VEL_DIFF_NAME_OF(x) #x

namespace Tools {

namespace {

using Platform::resolveNativeFunction;

struct Normaliser
{
    decltype(&u_strFromUTF8) fromUtf8 = nullptr;
    decltype(&u_strToUTF8) toUtf8 = nullptr;
    decltype(&unorm2_isNormalized) isNormalized = nullptr;
    decltype(&unorm2_normalize) normalize = nullptr;
    const UNormalizer2 *nfc = nullptr;
};

// The library stays loaded for the life of the process, as a linked one would.
Normaliser load()
{
    Normaliser n;
    void *library =
        Platform::loadNativeLibrary("libicuuc.so." VEL_DIFF_NAME(U_ICU_VERSION_MAJOR_NUM));
    decltype(&unorm2_getNFCInstance) nfcInstance = nullptr;
    if (!library || !resolveNativeFunction(library, VEL_DIFF_NAME(u_strFromUTF8), n.fromUtf8) ||
        !resolveNativeFunction(library, VEL_DIFF_NAME(u_strToUTF8), n.toUtf8) ||
        !resolveNativeFunction(library, VEL_DIFF_NAME(unorm2_isNormalized), n.isNormalized) ||
        !resolveNativeFunction(library, VEL_DIFF_NAME(unorm2_normalize), n.normalize) ||
        !resolveNativeFunction(library, VEL_DIFF_NAME(unorm2_getNFCInstance), nfcInstance))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    n.nfc = nfcInstance(&status);
    if (U_FAILURE(status))
        n.nfc = nullptr;
    return n;
}

const Normaliser &normaliser()
{
    static const Normaliser loaded = load();
    return loaded;
}

// Runs `convert(buffer, capacity, status)` and grows the buffer once if it was short;
// the length written, or -1.
template <typename Unit, typename Convert>
int32_t intoBuffer(std::vector<Unit> &buffer, Convert convert)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = convert(buffer.data(), int32_t(buffer.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING) {
        buffer.resize(std::size_t(length) + 1);
        status = U_ZERO_ERROR;
        length = convert(buffer.data(), int32_t(buffer.size()), &status);
    }
    return U_FAILURE(status) ? -1 : length;
}

// A buffer the size of a whole line, which can be hundreds of megabytes: its pages go
// back to the system a slice at a time, so that other threads that map memory meanwhile
// do not wait for all of them at once.
template <typename Unit> struct LineBuffer
{
    explicit LineBuffer(std::size_t size) : units(size) {}
    ~LineBuffer() { Platform::dropPagesGradually(units.data(), units.size() * sizeof(Unit)); }
    LineBuffer(const LineBuffer &) = delete;
    LineBuffer &operator=(const LineBuffer &) = delete;

    std::vector<Unit> units;
};

} // namespace

bool composeUtf8(std::string_view line, std::string &out)
{
    const Normaliser &icu = normaliser();
    if (!icu.nfc)
        return false;
    // A line of UTF-8 never takes more UTF-16 units than it has bytes.
    LineBuffer<UChar> utf16(line.size() + 1);
    const int32_t utf16Length =
        intoBuffer(utf16.units, [&](UChar *to, int32_t capacity, UErrorCode *s) {
            int32_t length = 0;
            icu.fromUtf8(to, capacity, &length, line.data(), int32_t(line.size()), s);
            return length;
        });
    if (utf16Length < 0)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    if (icu.isNormalized(icu.nfc, utf16.units.data(), utf16Length, &status) || U_FAILURE(status))
        return false;
    LineBuffer<UChar> composed(std::size_t(utf16Length) + 16);
    const int32_t composedLength =
        intoBuffer(composed.units, [&](UChar *to, int32_t capacity, UErrorCode *s) {
            return icu.normalize(icu.nfc, utf16.units.data(), utf16Length, to, capacity, s);
        });
    if (composedLength < 0)
        return false;
    LineBuffer<char> utf8(std::size_t(composedLength) * 3 + 1);
    const int32_t utf8Length =
        intoBuffer(utf8.units, [&](char *to, int32_t capacity, UErrorCode *s) {
            int32_t length = 0;
            icu.toUtf8(to, capacity, &length, composed.units.data(), composedLength, s);
            return length;
        });
    if (utf8Length < 0)
        return false;
    out.assign(utf8.units.data(), std::size_t(utf8Length));
    return true;
}

} // namespace Tools
