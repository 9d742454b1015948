/*
 * Chooses which input source to switch to. switchToASCII picks an enabled, selectable,
 * ASCII-capable keyboard layout, preferring the US layout, and remembers the source it left.
 * switchToJapaneseInputMode goes back to that remembered source when it is still a Japanese input
 * mode; otherwise it picks a kana mode, and failing that the first Japanese mode.
 * isLatinKeyboardLayout judges XKB layout names by their base part alone.
 */
#include "platform/input_sources.h"

#include <QSet>

#include <algorithm>

namespace Platform {
namespace {

// The Roman-letter mode some Japanese input methods list beside their kana mode; Kana
// should bring back the kana mode, not that one.
const QString romanModeSuffix = QStringLiteral(".Roman");
// Compared only with the first language a source lists.
const QString japanese = QStringLiteral("ja");

} // namespace

bool InputSources::isCurrentASCIICapable() const
{
    const std::optional<InputSource> current = currentSource();
    return current && current->isASCIICapable;
}

bool InputSources::switchToASCII()
{
    const std::optional<InputSource> current = currentSource();
    // With no current source, or one already ASCII-capable, nothing switches and the remembered
    // source is left unchanged.
    if (!current || current->isASCIICapable)
        return false;
    const std::optional<InputSource> target = findASCIIKeyboardLayout();
    if (!target)
        return false;
    // An empty id is not stored, so a source remembered earlier survives.
    if (!current->id.isEmpty())
        m_previousSourceID = current->id;
    // The source is remembered before selecting and is kept even if selectSource fails.
    return selectSource(target->id);
}

bool InputSources::switchToJapaneseInputMode()
{
    const std::optional<InputSource> target = findJapaneseInputMode();
    return target && selectSource(target->id);
}

std::optional<InputSource> InputSources::findASCIIKeyboardLayout() const
{
    QList<InputSource> kept;
    for (const InputSource &source : enabledSources()) {
        if (source.kind == InputSourceKind::KeyboardLayout && source.isSelectable &&
            source.isASCIICapable)
            kept.append(source);
    }
    if (kept.isEmpty())
        return std::nullopt;
    const QString preferred = usLayoutID();
    const auto us = std::find_if(kept.cbegin(), kept.cend(),
                                 [&](const InputSource &source) { return source.id == preferred; });
    // Without the US layout, the first kept source in enabledSources order wins.
    return us != kept.cend() ? *us : kept.first();
}

std::optional<InputSource> InputSources::findJapaneseInputMode() const
{
    QList<InputSource> kept;
    for (const InputSource &source : enabledSources()) {
        if (source.kind == InputSourceKind::InputMode && source.isSelectable &&
            !source.languages.isEmpty() && source.languages.first() == japanese)
            kept.append(source);
    }
    if (kept.isEmpty())
        return std::nullopt;
    const auto find = [&](auto predicate) -> std::optional<InputSource> {
        const auto found = std::find_if(kept.cbegin(), kept.cend(), predicate);
        return found != kept.cend() ? std::optional(*found) : std::nullopt;
    };
    // A remembered id that does not name a kept Japanese mode is passed over.
    if (m_previousSourceID) {
        if (auto previous =
                find([&](const InputSource &source) { return source.id == *m_previousSourceID; }))
            return previous;
    }
    if (auto kana =
            find([](const InputSource &source) { return !source.id.endsWith(romanModeSuffix); }))
        return kana;
    // Reached only when every kept mode's id ends in ".Roman".
    return kept.first();
}

bool isLatinKeyboardLayout(const QString &layout)
{
    // XKB layouts whose letters are not Latin; every other layout types ASCII letters
    // in its base level. A variant in parentheses or after a colon does not change the
    // script of the common layouts.
    static const QSet<QString> nonLatin = {
        QStringLiteral("af"), QStringLiteral("am"), QStringLiteral("ara"), QStringLiteral("bd"),
        QStringLiteral("bg"), QStringLiteral("bt"), QStringLiteral("by"),  QStringLiteral("eg"),
        QStringLiteral("et"), QStringLiteral("ge"), QStringLiteral("gr"),  QStringLiteral("il"),
        QStringLiteral("in"), QStringLiteral("iq"), QStringLiteral("ir"),  QStringLiteral("jo"),
        QStringLiteral("kg"), QStringLiteral("kh"), QStringLiteral("kz"),  QStringLiteral("la"),
        QStringLiteral("lk"), QStringLiteral("ma"), QStringLiteral("mk"),  QStringLiteral("mm"),
        QStringLiteral("mn"), QStringLiteral("mv"), QStringLiteral("np"),  QStringLiteral("pk"),
        QStringLiteral("rs"), QStringLiteral("ru"), QStringLiteral("sy"),  QStringLiteral("th"),
        QStringLiteral("tj"), QStringLiteral("ua"),
    };
    // For example, " De(nodeadkeys) " trims and lowers to "de(nodeadkeys)" and is cut at "(" to
    // "de", which is not in the set, so it counts as Latin. "ru:2" cuts to "ru", which is in the
    // set, so it does not.
    QString base = layout.trimmed().toLower();
    const auto cut = std::find_if(base.cbegin(), base.cend(), [](QChar c) {
        return c == QLatin1Char('(') || c == QLatin1Char(':') || c == QLatin1Char('-');
    });
    base.truncate(cut - base.cbegin());
    // An empty or blank layout, or one that starts with a cut character, is not counted as Latin.
    return !base.isEmpty() && !nonLatin.contains(base);
}

} // namespace Platform
