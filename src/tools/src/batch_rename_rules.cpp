/*
 * Computes the new names for the numbering and find-and-replace modes of the batch rename, always
 * working on the stem and keeping each name's extension. Find and replace compares canonically:
 * unless both the stem and the search text are plain ASCII, the stem is decomposed segment by
 * segment, the decomposed search text is looked for in it, and only matches that begin and end on
 * a segment cut are replaced. Matches are mapped back to the stem's own characters, so the parts
 * left untouched keep their original form.
 */
#include "tools/batch_rename_rules.h"

#include "icu_text.h"

#include "platform/file_names.h"

#include <unicode/normalizer2.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace Tools::BatchRename {

NameParts split(const QString &fileName)
{
    Platform::FileNames::Parts parts = Platform::FileNames::split(fileName);
    return {std::move(parts.base), std::move(parts.extension)};
}

QString join(const QString &stem, const QString &extension)
{
    return Platform::FileNames::withExtension(stem, extension);
}

QStringList numberedNames(const QStringList &names, const QString &base, qint64 start)
{
    QStringList renamed;
    renamed.reserve(names.size());
    // Index i gets number start + i after the base and a space: base "File" and start 7 give "File
    // 7", "File 8", …, each followed by its own item's extension.
    for (qsizetype i = 0; i < names.size(); ++i)
        renamed.append(
            join(base + QLatin1Char(' ') + QString::number(start + i), split(names[i]).extension));
    return renamed;
}

namespace {

const icu::Normalizer2 *decomposition()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    // Null when the normalizer is not available; findReplaceNames then falls back to plain
    // replacement.
    return U_SUCCESS(status) ? nfd : nullptr;
}

QString decomposed(const icu::Normalizer2 &nfd, QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString result = nfd.normalize(icuView(text), status);
    // If normalization fails, the segment is kept as it is.
    return U_SUCCESS(status) ? fromIcu(result) : text.toString();
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A stem in its decomposed form, cut where a canonical segment begins (a character
// that starts a new one whatever comes before it). A match must begin and end at such a
// cut, so "e" never matches the first half of a decomposed "é".
struct Segments
{
    QString text;
    std::vector<qsizetype> textAt; // where each cut lies in `text`, ascending
    std::vector<qsizetype> stemAt; // and in the stem

    std::optional<qsizetype> stemOffset(qsizetype textOffset) const
    {
        // Binary search over the ascending cuts; an offset that falls inside a segment has no stem
        // offset.
        const auto at = std::lower_bound(textAt.begin(), textAt.end(), textOffset);
        if (at == textAt.end() || *at != textOffset)
            return std::nullopt;
        return stemAt[std::size_t(at - textAt.begin())];
    }
};

Segments segments(const icu::Normalizer2 &nfd, const QString &stem)
{
    Segments s;
    qsizetype begin = 0;
    const auto close = [&](qsizetype end) {
        // Each cut is recorded at the same time in the decomposed text and in the stem, so equal
        // indices of textAt and stemAt correspond.
        s.textAt.push_back(s.text.size());
        s.stemAt.push_back(begin);
        s.text += decomposed(nfd, QStringView(stem).mid(begin, end - begin));
        begin = end;
    };
    for (qsizetype i = 0; i < stem.size();) {
        char32_t c = stem[i].unicode();
        const bool pair =
            stem[i].isHighSurrogate() && i + 1 < stem.size() && stem[i + 1].isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(stem[i], stem[i + 1]);
        // A character with a boundary before it closes the segment so far; the first character
        // never does, so the first cut lies at 0.
        if (i > 0 && nfd.hasBoundaryBefore(UChar32(c)))
            close(i);
        i += pair ? 2 : 1;
    }
    if (!stem.isEmpty())
        close(stem.size());
    // A closing cut at both ends lets a match run to the end of the stem; an empty stem gets only
    // this cut, at 0.
    s.textAt.push_back(s.text.size());
    s.stemAt.push_back(stem.size());
    return s;
}

QString replacedCanonically(const icu::Normalizer2 &nfd, const QString &stem,
                            const QString &decomposedFind, const QString &replace)
{
    const Segments s = segments(nfd, stem);
    QString result;
    qsizetype copied = 0;
    for (qsizetype from = 0;;) {
        const qsizetype at = s.text.indexOf(decomposedFind, from);
        if (at < 0)
            break;
        const auto begin = s.stemOffset(at);
        const auto end = s.stemOffset(at + decomposedFind.size());
        // A match that starts or ends inside a segment is skipped, and the search resumes one
        // character further on.
        if (!begin || !end) {
            from = at + 1;
            continue;
        }
        // The stem's original characters up to the match are copied, not the decomposed ones.
        result += QStringView(stem).mid(copied, *begin - copied);
        result += replace;
        copied = *end;
        // The search continues past the match, so matches never overlap.
        from = at + decomposedFind.size();
    }
    result += QStringView(stem).mid(copied);
    return result;
}

} // namespace

QStringList findReplaceNames(const QStringList &names, const QString &find, const QString &replace)
{
    // An empty search text changes nothing.
    if (find.isEmpty())
        return names;
    const icu::Normalizer2 *nfd = decomposition();
    const QString decomposedFind = nfd ? decomposed(*nfd, find) : find;
    QStringList renamed;
    renamed.reserve(names.size());
    for (const QString &name : names) {
        const NameParts parts = split(name);
        // Plain ASCII has no other canonical form, and most names are plain ASCII.
        QString stem = parts.stem;
        if (!nfd || (isAscii(stem) && isAscii(find)))
            stem.replace(find, replace);
        else
            stem = replacedCanonically(*nfd, stem, decomposedFind, replace);
        // A replacement that empties the stem keeps the old stem: replacing "draft" with nothing
        // in "draft.txt" leaves "draft.txt".
        renamed.append(join(stem.isEmpty() ? parts.stem : stem, parts.extension));
    }
    return renamed;
}

} // namespace Tools::BatchRename
