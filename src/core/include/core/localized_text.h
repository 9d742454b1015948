#pragma once

#include <QString>
#include <QStringList>

#include <concepts>

namespace Core {

// The one lookup of every visible text. Each text is written in the code twice, in
// Japanese and in English: Japanese shows the first, English the second, and every
// other language looks the English text up in its translation table, falling back to
// English. Main thread only; the state changes only through LocaleSettings::apply().
QString localizedText(const QString &ja, const QString &en);

// Fills the placeholders "{0}", "{1}", ... of a looked-up template in one pass from
// left to right. Text that came from an argument is never scanned again, so an
// argument such as the file name "a{1}b.txt" stays as it is. A placeholder without an
// argument is kept literally.
QString fillPlaceholders(const QString &pattern, const QStringList &arguments);

inline QString placeholderArgument(const QString &text)
{
    return text;
}
inline QString placeholderArgument(std::integral auto number)
{
    return QString::number(number);
}

// A text with arguments: looked up first, then filled.
template <typename... Args>
QString localizedText(const QString &ja, const QString &en,
                      const Args &...arguments) requires(sizeof...(Args) > 0)
{
    return fillPlaceholders(localizedText(ja, en), {placeholderArgument(arguments)...});
}

// A Japanese/English pair kept in a table (menu entries, pickers) and looked up when
// it is shown.
struct TextPair
{
    const char16_t *ja;
    const char16_t *en;

    QString text() const;
};

// The applied language shows the Japanese texts.
bool isJapaneseApplied();

// The applied language is written right to left (Arabic, Hebrew); the window root
// turns its layout direction from this.
bool isRightToLeftApplied();

} // namespace Core
