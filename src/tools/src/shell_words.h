#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Tools {

// One word of a shell script as the shell reads it.
struct ShellWord
{
    qsizetype begin = 0; // where it stands in the text read (offsets of the whole text)
    qsizetype end = 0;
    // The word with its quotes removed; an expansion stays as it is written.
    QString literal;
    // It holds "{files}" or an expansion that may carry a name ($f, "$@", $(...), ...):
    // what the program gets is not all written in the script.
    bool carriesData = false;
    // A process substitution, <(...) or >(...): the program gets a pipe's name.
    bool isProcessSubstitution = false;
    // It holds "{files}" itself.
    bool holdsPlaceholder = false;
    // How many expansions that may carry a name ("{files}" among them) it holds, and the
    // text around them with its quotes removed: in "echo {files}" that is "echo ".
    int dataParts = 0;
    QString glue;

    bool isStatic() const { return !carriesData; }
};

// A simple command: its words, assignments and reserved words included, redirections
// left out.
using ShellCommand = QList<ShellWord>;

// A here-document a line announces ("<<END", "<<-'END'"): its text follows from the next
// line on, up to a line that is the word with its quotes removed.
struct HereDocument
{
    QString delimiter;
    bool stripsTabs = false; // <<- : the text's lines may begin with tabs
    bool expands = true;     // false when any part of the word was quoted

    bool endsAt(QStringView line) const
    {
        while (stripsTabs && line.startsWith(u'\t'))
            line = line.sliced(1);
        return line == delimiter;
    }
};

// Where the shell would evaluate text as arithmetic: $((...)), $[...], ((...)) and the
// like, and ${!name} and ${(e)name}, which read a variable's value as a name or as code.
struct ShellEvaluation
{
    enum class Kind : quint8
    {
        Arithmetic, // the value of a variable is read as an expression or a name
        Code,       // the value of a variable is read as code (zsh's (e), bash's @P)
    };
    Kind kind = Kind::Arithmetic;
    QString form;             // as written, shortened: "$((…))", "${(e)…}"
    bool readsValues = false; // it names a variable or expands one
};

// What a script holds: its simple commands in the order they stand, those inside command
// and process substitutions and here-documents included, and its evaluations.
struct ShellScript
{
    QList<ShellCommand> commands;
    QList<ShellEvaluation> evaluations;
    // The files its redirections write ("> x.sh"), as written.
    QStringList writtenFiles;
    // The here-strings and here-documents whose text may carry a name, as written
    // shortened: "<<<", "<<END".
    QStringList dataInputs;
    // The commands (by their place in `commands`) whose output goes into a pipe: the
    // command before "|" or "|&", or every command of the loop, group or subshell there.
    QList<qsizetype> pipedCommands;
};

// A reserved word that may stand before a command's name ("do", "if", "!", "{").
bool isReservedWord(const ShellWord &word);

// An assignment to a variable or an element of an array ("f=x", "a[i]+=y").
bool isAssignment(const ShellWord &word);

// A blank, a line end or an operator's character: what ends a word outside quotes.
bool endsShellWord(QChar c);

// Reads a script as the POSIX shell (and bash and zsh) would split it into commands and
// words, far enough to tell where text is parsed again; `offset` is where the text stands
// in a longer one, for the words' places. Nesting deeper than a script would use is read
// as text.
ShellScript readShellScript(QStringView text, qsizetype offset = 0);

} // namespace Tools
