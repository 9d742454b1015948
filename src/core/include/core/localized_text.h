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

namespace Detail {

// The template of a counted text in the applied language, for the form that the
// language's plural rules choose for the count.
QString countedPattern(const QString &ja, const QString &enOne, const QString &enOther,
                       double count);

// A count as the interface language writes it: its digits and digit grouping.
QString writtenCount(qint64 count);
QString writtenCount(double count);

// The other numbers of a counted text are written like the count, so that one text
// never mixes two kinds of digits.
template <typename Argument> QString countedArgument(const Argument &argument)
{
    if constexpr (std::integral<Argument>)
        return writtenCount(qint64(argument));
    else if constexpr (std::floating_point<Argument>)
        return writtenCount(double(argument));
    else
        return placeholderArgument(argument);
}

} // namespace Detail

// A text that carries a count ("{0} items"). The count chooses the form by the applied
// language's plural rules (English one/other, Arabic zero/one/two/few/many/other, ...)
// and fills "{0}", written with the interface locale's digits and grouping; further
// arguments fill "{1}", "{2}", ... Japanese has one form; English has its singular in
// the code, and a table gives each of its language's forms under the key `enOther`.
template <typename Count, typename... Args>
QString localizedCount(const QString &ja, const QString &enOne, const QString &enOther, Count count,
                       const Args &...arguments) requires(std::integral<Count> ||
                                                          std::floating_point<Count>)
{
    return fillPlaceholders(
        Detail::countedPattern(ja, enOne, enOther, double(count)),
        {Detail::countedArgument(count), Detail::countedArgument(arguments)...});
}

// A text whose English words stand for more than one meaning carries a context before
// a bar, "notification|Finished", so that each meaning has a key of its own; the
// English shown is the text after the bar. Only lower-case letters and hyphens form a
// context, so a text that happens to hold a bar keeps it.
QStringView textWithoutContext(const QString &en);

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
