#include "name_placements.h"

#include <QStringList>

#include <optional>
#include <span>

namespace Tools {

namespace {

using namespace Qt::StringLiterals;
using Words = std::span<const ShellWord>;

// Text that, beside a name, only makes another path of it: "${f%.*}.png", "$dir/$f",
// "out-$f". An option's text ("-o$f", "--eval=$f") is not.
bool makesAPath(const ShellWord &word)
{
    if (word.literal.startsWith(u'-'))
        return false;
    for (QChar c : word.glue)
        if (!(c.unicode() < 0x80 && c.isLetterOrNumber()) && !u"_./~-"_s.contains(c))
            return false;
    return true;
}

// An assignment that only sets a shell variable ("f=$1", "local n=${f%.*}"): the value
// is read again only where the variable is used, and each use is looked at on its own.
// Assignments before a program's name, or exported, go to that program.
bool setsAVariable(Words words, const ShellWord &word)
{
    static const QStringList declaring{u"local"_s, u"declare"_s, u"typeset"_s, u"readonly"_s};
    if (!isAssignment(word))
        return false;
    if (words.front().isStatic() && declaring.contains(words.front().literal))
        return true;
    for (const ShellWord &other : words)
        if (!isAssignment(other))
            return false;
    return true;
}

// The word as the user wrote it, short enough for a sentence.
QString shown(const ShellWord &word)
{
    constexpr qsizetype longest = 32;
    return word.literal.size() > longest ? word.literal.first(longest - 1) + u'…' : word.literal;
}

bool insideFound(const ShellWord &word, const QList<SecondParse> &found)
{
    for (const SecondParse &parse : found)
        if (parse.contains(word.begin))
            return true;
    return false;
}

// A command that writes its arguments out ("echo {files} | tclsh", "printf '%s\n' "$f" |
// python3"): what reads the pipe gets the names as text, as from a here-string, and may
// read them as code. Other programs' output is their own.
std::optional<SecondParse> printedIntoAPipe(Words words, const QList<SecondParse> &found)
{
    static const QStringList printing{u"echo"_s, u"printf"_s, u"print"_s};
    while (!words.empty() && isAssignment(words.front()))
        words = words.subspan(1);
    if (words.empty() || !words.front().isStatic() || !printing.contains(words.front().literal))
        return std::nullopt;
    for (const ShellWord &word : words.subspan(1))
        if (word.carriesData && !insideFound(word, found))
            return SecondParse{SecondParse::Kind::Code, words.front().literal + u" … |"_s};
    return std::nullopt;
}

} // namespace

QList<SecondParse> namePlacements(const ShellScript &script, const QList<SecondParse> &found)
{
    QList<SecondParse> placements;
    for (const QString &input : script.dataInputs)
        placements.append({SecondParse::Kind::Code, input});
    for (qsizetype i = 0; i < script.commands.size(); ++i) {
        Words words(script.commands[i]);
        while (!words.empty() && isReservedWord(words.front()))
            words = words.subspan(1);
        if (script.pipedCommands.contains(i))
            if (const std::optional<SecondParse> piped = printedIntoAPipe(words, found))
                placements.append(*piped);
        for (const ShellWord &word : words) {
            if (!word.carriesData || setsAVariable(words, word) || insideFound(word, found))
                continue;
            const bool whole = word.dataParts == 1 && word.glue.isEmpty();
            if (whole || (!word.holdsPlaceholder && makesAPath(word)))
                continue;
            placements.append({SecondParse::Kind::Code, shown(word)});
        }
    }
    return placements;
}

} // namespace Tools
