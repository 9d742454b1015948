#include "core/quick_search_folding.h"

#include "core/search_folding.h"

#include <unicode/normalizer2.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace Core {

namespace {

enum class Fold : unsigned char
{
    Single,  // folds to one UTF-16 unit
    Several, // folds to more (or fewer) units
    Context  // depends on its neighbours: the whole text goes to ICU
};

// The folding of 256 consecutive characters.
struct Page
{
    std::array<Fold, 256> kind{};
    std::array<char16_t, 256> single{};
    std::array<QString, 256> several;
};

constexpr char16_t capitalSigma = 0x03A3; // lower-cases by what follows it

// A character folds alone when nothing before it can change it: it never combines
// with a preceding character under normalization, and its case mapping needs no
// context.
bool foldsAlone(char16_t c, const icu::Normalizer2 *nfc)
{
    if (QChar::isSurrogate(c) || c == capitalSigma)
        return false;
    return nfc && nfc->hasBoundaryBefore(c);
}

std::unique_ptr<Page> makePage(unsigned index)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        nfc = nullptr;
    auto page = std::make_unique<Page>();
    for (unsigned low = 0; low < 256; ++low) {
        const auto c = static_cast<char16_t>(index << 8 | low);
        if (!foldsAlone(c, nfc)) {
            page->kind[low] = Fold::Context;
            continue;
        }
        QString folded = foldForSearch(QString(QChar(c)));
        if (folded.size() == 1) {
            page->kind[low] = Fold::Single;
            page->single[low] = folded.at(0).unicode();
        } else {
            page->kind[low] = Fold::Several;
            page->several[low] = std::move(folded);
        }
    }
    return page;
}

// Pages are made once and never freed: at most 256 of them, and text of one script
// touches a few.
class FoldTable
{
public:
    const Page &page(unsigned index)
    {
        if (const Page *made = m_pages[index].load(std::memory_order_acquire))
            return *made;
        std::lock_guard lock(m_mutex);
        if (!m_pages[index].load(std::memory_order_relaxed))
            m_pages[index].store(makePage(index).release(), std::memory_order_release);
        return *m_pages[index].load(std::memory_order_relaxed);
    }

private:
    std::mutex m_mutex;
    std::array<std::atomic<const Page *>, 256> m_pages{};
};

FoldTable &table()
{
    static FoldTable *instance = new FoldTable; // lives as long as the process
    return *instance;
}

} // namespace

QString quickFoldForSearch(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    FoldTable &pages = table();
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        if (c < 0x80) {
            folded.append(QChar(c >= u'A' && c <= u'Z' ? c + 32 : c));
            continue;
        }
        const Page &page = pages.page(c >> 8);
        const unsigned low = c & 0xFF;
        switch (page.kind[low]) {
        case Fold::Single:
            folded.append(QChar(page.single[low]));
            break;
        case Fold::Several:
            folded.append(page.several[low]);
            break;
        case Fold::Context:
            return foldForSearch(text.toString());
        }
    }
    return folded;
}

} // namespace Core
