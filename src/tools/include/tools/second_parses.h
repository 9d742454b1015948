#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Tools {

// A place where a custom action's command has text parsed a second time as code, so
// that a file name reaching it could run: eval, the text of "sh -c", a shell reading a
// script from a pipe or from a file the command writes, source, ssh and su -c, another
// language's code (python -c, perl -e, awk), find -exec and xargs -I writing names into
// a shell's text, arithmetic and the variable-name forms of bash and zsh (subscripts,
// substring offsets, integer variables). Since no list of programs is complete, a name
// that becomes part of a longer text is counted too, whatever program reads it: "{files}"
// inside a quoted word or glued to other text, a variable glued to text other than a
// path's, and a here-string or here-document that may carry a name.
struct SecondParse
{
    enum class Kind : quint8
    {
        // A name read as code: anything but a plain word's letters could run.
        Code,
        // A name read as an expression or a variable's name, whose brackets can run a
        // command ("a[$(...)]"): brackets, "$", "`", parentheses and quotes could run.
        Arithmetic,
        // A program writes names it finds itself into code (find -exec sh -c '... {}',
        // xargs -I{} sh -c '... {}'): no name can be checked first, so it never runs.
        Splice,
    };
    Kind kind = Kind::Code;
    // As the user would recognise it in the command: "eval", "sh -c", "find -exec".
    QString form;
    // Where the text parsed again stands in the command, when "{files}" may stand in it
    // (-1 when the text comes from elsewhere: a pipe, a variable, a file).
    qsizetype begin = -1;
    qsizetype end = -1;

    bool contains(qsizetype at) const { return begin >= 0 && at >= begin && at < end; }
};

// Every such place in the command (trimmed, as the script is made from it). A place
// that only a name the command gets from the user's selection or folder could reach is
// found wherever "{files}", a parameter or a substitution carries text into it.
QList<SecondParse> secondParses(const QString &command);

// The first character of `path` that a second parse of that kind could read as more
// than a plain word's letter, or none.
std::optional<QChar> activeCharacter(const QString &path, SecondParse::Kind kind);

} // namespace Tools
