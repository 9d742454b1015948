#include "tools/second_parses.h"

#include "name_placements.h"
#include "shell_words.h"

#include <QRegularExpression>
#include <QStringList>

#include <span>

namespace Tools {

namespace {

using namespace Qt::StringLiterals;
using Words = std::span<const ShellWord>;

// Static text inside static text (sh -c 'eval "$1"') is read again, this deep at most.
constexpr int deepestReading = 8;

// What a rule found, and what it needs to know to look further.
class ParseFinder
{
public:
    ParseFinder(const ShellScript &script, int depth) : m_script(script), m_depth(depth) {}

    QList<SecondParse> find();

private:
    void command(Words words);
    void laterWords(Words words, qsizetype at);
    void commandAt(Words words, const QString &replaced, bool fallback);
    qsizetype afterPrefixes(Words words, qsizetype at, QString &replaced) const;
    void dynamicCommand(Words words);
    void shell(const QString &name, Words args, const QString &replaced, bool fallback);
    void eval(Words args, const QString &replaced);
    void source(const QString &name, Words args);
    void optionCode(const QString &name, Words args, const QStringList &options,
                    const QString &replaced);
    void interpreter(const QString &name, Words args, const QString &replaced);
    void findExec(Words words);
    void joinedCode(const QString &form, Words args);
    void alias(Words args);
    void names(const QString &name, Words args);
    void codeWord(const ShellWord &word, const QString &form, const QString &replaced,
                  bool readsShell);
    bool isWritten(const ShellWord &word) const;
    void add(SecondParse::Kind kind, const QString &form, qsizetype begin = -1, qsizetype end = -1);

    const ShellScript &m_script;
    int m_depth;
    QList<SecondParse> m_found;
};

// The name a word runs: the last part of a path ("/bin/sh" is sh).
QString programName(const ShellWord &word)
{
    return word.isStatic() ? word.literal.section(u'/', -1) : QString();
}

bool isShell(const QString &name)
{
    static const QStringList shells{u"sh"_s,    u"bash"_s,  u"dash"_s, u"zsh"_s, u"ksh"_s,
                                    u"ksh93"_s, u"mksh"_s,  u"lksh"_s, u"ash"_s, u"yash"_s,
                                    u"posh"_s,  u"rbash"_s, u"fish"_s, u"csh"_s, u"tcsh"_s};
    return shells.contains(name);
}

bool isOption(const ShellWord &word)
{
    return word.isStatic() && word.literal.size() > 1 &&
           (word.literal.startsWith(u'-') || word.literal.startsWith(u'+'));
}

// A word that names a reading of standard input or of a pipe.
bool isPipeName(const ShellWord &word)
{
    const QString &w = word.literal;
    return word.isProcessSubstitution || w == u"-" || w == u"/dev/stdin" ||
           w.startsWith(u"/dev/fd/") || w.startsWith(u"/proc/self/fd/");
}

bool anyCarriesData(Words words)
{
    for (const ShellWord &word : words)
        if (word.carriesData)
            return true;
    return false;
}

// Data, or a word that arithmetic would read as a variable's name.
bool anyReadsAValue(Words words)
{
    for (const ShellWord &word : words) {
        if (word.carriesData)
            return true;
        for (QChar c : word.literal)
            if (c == u'_' || (c.isLetter() && c.unicode() < 0x80))
                return true;
    }
    return false;
}

QString joinedLiterals(Words words)
{
    QStringList parts;
    for (const ShellWord &word : words)
        parts.append(word.literal);
    return parts.join(u' ');
}

// Calls into a shell from another language's code: a static program that holds one may
// hand its arguments (the names) to a shell.
bool mayCallAShell(const QString &program)
{
    static const QRegularExpression calls(
        uR"(system|popen|exec|spawn|eval|subprocess|shell|getline|`|\bqx\b|\|\s*&|[^|]\|[^|])"_s);
    return program.contains(calls);
}

// Programs that run the command that follows their options: what they run is read on
// past them. Each with the options that take a separate argument, and how many words
// follow the options before the command.
struct Prefix
{
    QString name;
    QStringList optionsWithArgument = {};
    int operands = 0;
};

const Prefix *prefixNamed(const QString &name)
{
    static const QList<Prefix> prefixes{
        {u"env"_s, {u"-u"_s, u"-C"_s, u"--unset"_s, u"--chdir"_s}},
        {u"sudo"_s,
         {u"-u"_s, u"-g"_s, u"-C"_s, u"-D"_s, u"-h"_s, u"-p"_s, u"-r"_s, u"-t"_s, u"-U"_s, u"-T"_s,
          u"--user"_s, u"--group"_s}},
        {u"doas"_s, {u"-u"_s, u"-C"_s}},
        {u"nice"_s, {u"-n"_s, u"--adjustment"_s}},
        {u"nohup"_s, {}},
        {u"timeout"_s, {u"-s"_s, u"-k"_s, u"--signal"_s, u"--kill-after"_s}, 1},
        {u"exec"_s, {u"-a"_s}},
        {u"command"_s, {}},
        {u"builtin"_s, {}},
        {u"time"_s, {u"-f"_s, u"-o"_s}},
        {u"stdbuf"_s, {u"-i"_s, u"-o"_s, u"-e"_s}},
        {u"setsid"_s, {}},
        {u"ionice"_s, {u"-c"_s, u"-n"_s, u"-p"_s, u"-P"_s, u"-u"_s}},
        {u"chrt"_s, {}, 1},
        {u"taskset"_s, {}, 1},
        {u"chroot"_s, {u"--userspec"_s, u"--groups"_s}, 1},
        {u"unbuffer"_s, {}},
        {u"chronic"_s, {}},
        {u"nocache"_s, {}},
        {u"fakeroot"_s, {}},
        {u"eatmydata"_s, {}},
        {u"firejail"_s, {}},
        {u"torsocks"_s, {}},
        {u"proxychains"_s, {u"-f"_s}},
        {u"proxychains4"_s, {u"-f"_s}},
        {u"pkexec"_s, {u"--user"_s}},
        {u"systemd-run"_s, {u"-p"_s, u"-u"_s, u"--unit"_s, u"--property"_s}},
        {u"busybox"_s, {}},
        {u"xargs"_s,
         {u"-I"_s, u"-J"_s, u"-d"_s, u"-a"_s, u"-E"_s, u"-L"_s, u"-n"_s, u"-P"_s, u"-s"_s,
          u"--delimiter"_s, u"--arg-file"_s, u"--max-args"_s, u"--max-procs"_s}},
    };
    for (const Prefix &prefix : prefixes)
        if (prefix.name == name)
            return &prefix;
    return nullptr;
}

// The text xargs writes each input in place of, when it does ("-I {}", "-i", "-J %").
QString xargsReplacement(const ShellWord &option, const ShellWord *next)
{
    const QString &w = option.literal;
    if (w == u"-I" || w == u"-J")
        return next ? next->literal : QString();
    if (w.startsWith(u"-I") || w.startsWith(u"-J"))
        return w.mid(2);
    if (w == u"-i" || w == u"--replace")
        return u"{}"_s;
    if (w.startsWith(u"-i"))
        return w.mid(2);
    if (w.startsWith(u"--replace="))
        return w.mid(10);
    return {};
}

// Languages whose code an option gives: the options (a word of its own, the code in the
// next word), or a first operand that is the code.
struct Interpreter
{
    QString name;
    QStringList codeOptions;
    bool codeIsFirstOperand = false;
    QStringList fileOptions = {};         // the code comes from a file instead
    QStringList optionsWithArgument = {}; // before the first operand
};

const Interpreter *interpreterNamed(QString name)
{
    // "python3.11" is python, "perl5.36" perl.
    while (!name.isEmpty() && (name.back().isDigit() || name.back() == u'.'))
        name.chop(1);
    static const QList<Interpreter> interpreters{
        {u"python"_s, {u"-c"_s}},
        {u"pypy"_s, {u"-c"_s}},
        {u"perl"_s, {u"-e"_s, u"-E"_s}},
        {u"ruby"_s, {u"-e"_s}},
        {u"node"_s, {u"-e"_s, u"-p"_s, u"--eval"_s, u"--print"_s}},
        {u"nodejs"_s, {u"-e"_s, u"-p"_s, u"--eval"_s, u"--print"_s}},
        {u"php"_s, {u"-r"_s}},
        {u"lua"_s, {u"-e"_s}},
        {u"luajit"_s, {u"-e"_s}},
        {u"R"_s, {u"-e"_s}},
        {u"Rscript"_s, {u"-e"_s}},
        {u"julia"_s, {u"-e"_s, u"-E"_s}},
        {u"expect"_s, {u"-c"_s}},
        {u"dc"_s, {u"-e"_s, u"--expression"_s}},
        {u"gdb"_s, {u"-ex"_s, u"-iex"_s, u"--eval-command"_s, u"-eval-command"_s}},
        {u"vim"_s, {u"-c"_s, u"--cmd"_s}},
        {u"vi"_s, {u"-c"_s, u"--cmd"_s}},
        {u"nvim"_s, {u"-c"_s, u"--cmd"_s}},
        {u"ex"_s, {u"-c"_s, u"--cmd"_s}},
        {u"emacs"_s, {u"--eval"_s}},
        {u"awk"_s, {u"-e"_s, u"--source"_s}, true, {u"-f"_s, u"--file"_s}, {u"-F"_s, u"-v"_s}},
        {u"gawk"_s, {u"-e"_s, u"--source"_s}, true, {u"-f"_s, u"--file"_s}, {u"-F"_s, u"-v"_s}},
        {u"mawk"_s, {}, true, {u"-f"_s}, {u"-F"_s, u"-v"_s}},
        {u"nawk"_s, {}, true, {u"-f"_s}, {u"-F"_s, u"-v"_s}},
        {u"sed"_s, {u"-e"_s, u"--expression"_s}, true, {u"-f"_s, u"--file"_s}, {u"-l"_s}},
    };
    for (const Interpreter &interpreter : interpreters)
        if (interpreter.name == name)
            return &interpreter;
    return nullptr;
}

// The places in a text read on its own: a word's static text, not the command's, so
// no place of it stands in the command.
QList<SecondParse> findIn(const QString &text, int depth)
{
    if (depth >= deepestReading)
        return {};
    QList<SecondParse> found = ParseFinder(readShellScript(text), depth).find();
    if (depth > 0)
        for (SecondParse &parse : found)
            parse.begin = parse.end = -1;
    return found;
}

// "./x.sh" and "x.sh" are one file.
QString withoutDotSlash(QString path)
{
    while (path.startsWith(u"./"))
        path.remove(0, 2);
    return path;
}

QList<SecondParse> ParseFinder::find()
{
    for (const ShellEvaluation &evaluation : m_script.evaluations)
        if (evaluation.readsValues)
            add(evaluation.kind == ShellEvaluation::Kind::Code ? SecondParse::Kind::Code
                                                               : SecondParse::Kind::Arithmetic,
                evaluation.form);
    for (const ShellCommand &words : m_script.commands)
        command(words);
    m_found += namePlacements(m_script, m_found);
    return m_found;
}

void ParseFinder::add(SecondParse::Kind kind, const QString &form, qsizetype begin, qsizetype end)
{
    m_found.append({kind, form, begin, end});
}

// The command the words run, with the prefixes that run another before it; then every
// later shell given "-c", every later eval and every -exec of find.
void ParseFinder::command(Words words)
{
    qsizetype at = 0;
    while (at < qsizetype(words.size()) && (isReservedWord(words[at]) || isAssignment(words[at]))) {
        // a[$f]=x reads the value of f as a subscript.
        if (words[at].carriesData && words[at].literal.section(u'=', 0, 0).contains(u'['))
            add(SecondParse::Kind::Arithmetic, u"…[…]="_s);
        ++at;
    }
    // So does an element of a list assigned to an array: a=([$f]=x).
    static const QRegularExpression element(uR"(^\[.*\]\+?=)"_s);
    for (const ShellWord &word : words)
        if (word.carriesData && word.literal.contains(element))
            add(SecondParse::Kind::Arithmetic, u"[…]="_s);
    if (at >= qsizetype(words.size()) || words[at].literal == u"for" ||
        words[at].literal == u"case" || words[at].literal == u"select")
        return;
    commandAt(words.subspan(at), {}, false);
    laterWords(words, at);
    findExec(words.subspan(at));
}

// Forms past the command's name: a prefix may take options it is not known to.
void ParseFinder::laterWords(Words words, qsizetype at)
{
    for (qsizetype i = at + 1; i < qsizetype(words.size()); ++i) {
        const QString name = programName(words[i]);
        if (isShell(name))
            shell(name, words.subspan(i + 1), {}, true);
        else if (name == u"eval" && anyCarriesData(words.subspan(i + 1)))
            eval(words.subspan(i + 1), {});
        else if ((words[i].literal == u"-S" || words[i].literal == u"--split-string") &&
                 i + 1 < qsizetype(words.size()) && programName(words[at]) == u"env")
            codeWord(words[i + 1], u"env -S"_s, {}, true); // env splits it into a command
        else if ((words[i].literal == u"-s" || words[i].literal == u"-i") &&
                 programName(words[at]) == u"sudo")
            joinedCode(u"sudo "_s + words[i].literal, words.subspan(i + 1)); // run by a shell
    }
}

qsizetype ParseFinder::afterPrefixes(Words words, qsizetype at, QString &replaced) const
{
    while (at < qsizetype(words.size())) {
        const Prefix *prefix = prefixNamed(programName(words[at]));
        if (!prefix)
            return at;
        ++at;
        int operands = prefix->operands;
        while (at < qsizetype(words.size())) {
            const ShellWord &word = words[at];
            const ShellWord *next = at + 1 < qsizetype(words.size()) ? &words[at + 1] : nullptr;
            if (prefix->name == u"xargs" && isOption(word)) {
                if (const QString r = xargsReplacement(word, next); !r.isEmpty())
                    replaced = r;
            }
            if (word.literal == u"--") {
                ++at;
                break;
            }
            if (isOption(word)) {
                at += prefix->optionsWithArgument.contains(word.literal) ? 2 : 1;
            } else if (prefix->name == u"env" && word.literal.contains(u'=')) {
                ++at;
            } else if (operands > 0) {
                --operands;
                ++at;
            } else {
                break;
            }
        }
    }
    return at;
}

void ParseFinder::commandAt(Words words, const QString &replacedBefore, bool fallback)
{
    QString replaced = replacedBefore;
    const qsizetype at = afterPrefixes(words, 0, replaced);
    if (at >= qsizetype(words.size()))
        return;
    const ShellWord &word = words[at];
    const Words args = words.subspan(at + 1);
    if (!word.isStatic())
        return dynamicCommand(words.subspan(at));
    const QString name = programName(word);
    if (isShell(name))
        return shell(name, args, replaced, fallback);
    if (name == u"eval")
        return eval(args, replaced);
    if (name == u"source" || name == u".")
        return source(name, args);
    if (name == u"su" || name == u"runuser")
        return optionCode(name, args, {u"-c"_s, u"--command"_s, u"--session-command"_s}, replaced);
    if (name == u"script" || name == u"flock")
        return optionCode(name, args, {u"-c"_s, u"--command"_s}, replaced);
    if (name == u"trap" && !args.empty())
        return codeWord(args.front(), name, replaced, true);
    if (name == u"ssh" || name == u"watch" || name == u"tmux")
        return joinedCode(name, args);
    if (name == u"alias")
        return alias(args);
    if (name == u"parallel" || name == u"at" || name == u"batch")
        return add(SecondParse::Kind::Code, name);
    names(name, args);
    interpreter(name, args, replaced);
}

// "$cmd ..." may run eval or a shell: with data in its words, they could be read as code.
void ParseFinder::dynamicCommand(Words words)
{
    if (anyCarriesData(words.subspan(1)))
        add(SecondParse::Kind::Code, words.front().literal);
}

void ParseFinder::shell(const QString &name, Words args, const QString &replaced, bool fallback)
{
    static const QStringList withArgument{u"-o"_s, u"+o"_s,       u"-O"_s,
                                          u"+O"_s, u"--rcfile"_s, u"--init-file"_s};
    bool command = false;
    bool input = false;
    qsizetype operand = -1;
    for (qsizetype i = 0; i < qsizetype(args.size()); ++i) {
        const ShellWord &word = args[i];
        if (word.literal == u"--" && word.isStatic()) {
            operand = i + 1 < qsizetype(args.size()) ? i + 1 : -1;
            break;
        }
        if (!isOption(word)) {
            operand = i;
            break;
        }
        if (withArgument.contains(word.literal)) {
            ++i;
        } else if (!word.literal.startsWith(u"--")) {
            command = command || word.literal.contains(u'c');
            input = input || word.literal.contains(u's');
        }
    }
    if (command) {
        if (operand >= 0)
            codeWord(args[operand], name + u" -c"_s, replaced, true);
        return;
    }
    // The script comes from a pipe, standard input or a file the command writes itself.
    if (!fallback && (input || operand < 0 || isPipeName(args[operand]) ||
                      isWritten(args[operand]) || !args[operand].isStatic()))
        add(SecondParse::Kind::Code, name);
}

void ParseFinder::eval(Words args, const QString &replaced)
{
    if (args.empty())
        return;
    if (anyCarriesData(args))
        return add(SecondParse::Kind::Code, u"eval"_s, args.front().begin, args.back().end);
    if (!replaced.isEmpty() && joinedLiterals(args).contains(replaced))
        return add(SecondParse::Kind::Splice, u"eval … "_s + replaced);
    m_found += findIn(joinedLiterals(args), m_depth + 1);
}

// A file read as code is safe when it is the user's own script, not one the command
// writes or a pipe.
void ParseFinder::source(const QString &name, Words args)
{
    if (args.empty() || isPipeName(args.front()) || isWritten(args.front()) ||
        !args.front().isStatic())
        add(SecondParse::Kind::Code, name);
}

void ParseFinder::optionCode(const QString &name, Words args, const QStringList &options,
                             const QString &replaced)
{
    for (qsizetype i = 0; i < qsizetype(args.size()); ++i) {
        const QString &w = args[i].literal;
        if (options.contains(w) && i + 1 < qsizetype(args.size()))
            codeWord(args[i + 1], name + u' ' + w, replaced, true);
        else if (w.startsWith(u"--command="))
            codeWord(args[i], name + u" --command"_s, replaced, true);
    }
}

// Words joined into one text that a shell reads: ssh's remote command, watch's command,
// an alias.
void ParseFinder::joinedCode(const QString &form, Words args)
{
    if (anyCarriesData(args))
        add(SecondParse::Kind::Code, form, args.front().begin, args.back().end);
}

// An alias is code, and a name that stands for a program reading code ("alias e=eval")
// hides that program from every later line.
void ParseFinder::alias(Words args)
{
    joinedCode(u"alias"_s, args);
    for (const ShellWord &word : args) {
        const QString value = word.literal.section(u'=', 1);
        const ShellScript script = readShellScript(value);
        if (script.commands.isEmpty() || script.commands.front().isEmpty())
            continue;
        const QString name = programName(script.commands.front().front());
        if (name == u"eval" || name == u"source" || name == u"." || isShell(name) ||
            interpreterNamed(name) || prefixNamed(name))
            add(SecondParse::Kind::Code, u"alias"_s);
    }
}

// "declare -i", "typeset -ia", "integer": values assigned later are arithmetic.
bool integerDeclaration(const QString &name, Words args)
{
    static const QStringList declaring{u"declare"_s, u"typeset"_s, u"local"_s, u"export"_s,
                                       u"readonly"_s};
    if (name == u"integer" || name == u"float")
        return true;
    if (!declaring.contains(name))
        return false;
    for (const ShellWord &word : args)
        if (isOption(word) && word.literal.startsWith(u'-') && word.literal.contains(u'i'))
            return true;
    return false;
}

// A static format with a numeric conversion ("%d", "%5.2f", "%*s") given data.
bool printsNumbers(Words args)
{
    static const QRegularExpression numeric(
        uR"(%[-+ #0']*(\*|[0-9]*)(\.(\*|[0-9]*))?[diouxXeEfFgGaA*])"_s);
    qsizetype format = 0;
    while (format < qsizetype(args.size()) && isOption(args[format]))
        format += args[format].literal == u"-v" ? 2 : 1;
    return format < qsizetype(args.size()) && args[format].isStatic() &&
           args[format].literal.contains(numeric) && anyReadsAValue(args.subspan(format + 1));
}

// Builtins that take a variable's name, whose subscript bash evaluates: data there can run.
void ParseFinder::names(const QString &name, Words args)
{
    static const QStringList takingNames{u"declare"_s,   u"typeset"_s, u"local"_s,   u"export"_s,
                                         u"readonly"_s,  u"unset"_s,   u"read"_s,    u"mapfile"_s,
                                         u"readarray"_s, u"getopts"_s, u"integer"_s, u"float"_s};
    // Arithmetic, which reads a variable by its bare name too ("let c=b" reads the value
    // of b). zsh reads the numbers of shift, exit, return, break, continue and repeat,
    // and of printf's numeric formats, as arithmetic too.
    static const QStringList evaluating{u"let"_s,      u"test"_s,  u"["_s,      u"[["_s,
                                        u"shift"_s,    u"exit"_s,  u"return"_s, u"break"_s,
                                        u"continue"_s, u"repeat"_s};
    static const QStringList arithmeticTests{u"-eq"_s, u"-ne"_s, u"-lt"_s, u"-le"_s,
                                             u"-gt"_s, u"-ge"_s, u"-v"_s};
    // A variable declared an integer evaluates every value later assigned to it.
    if (integerDeclaration(name, args))
        return add(SecondParse::Kind::Arithmetic, name);
    bool named = false;
    if (takingNames.contains(name)) {
        named = anyCarriesData(args);
    } else if (name == u"printf") {
        named = printsNumbers(args);
        for (const ShellWord &word : args)
            named = named || (word.literal == u"-v" && anyCarriesData(args));
    } else if (evaluating.contains(name) && anyReadsAValue(args)) {
        named = name != u"test" && name != u"[" && name != u"[[";
        for (const ShellWord &word : args)
            named = named || arithmeticTests.contains(word.literal);
    }
    if (named)
        add(SecondParse::Kind::Arithmetic, name);
}

// GNU sed runs a line as a command with its "e" command and the "e" flag of "s".
bool sedRunsCommands(const QString &program)
{
    static const QRegularExpression runs(
        uR"((^|[;\n{}])\s*e(\s|;|$)|s(.)(?:\\.|(?!\3).)*\3(?:\\.|(?!\3).)*\3[0-9a-zA-Z]*e)"_s);
    return program.contains(runs);
}

void ParseFinder::interpreter(const QString &name, Words args, const QString &replaced)
{
    const Interpreter *language = interpreterNamed(name);
    if (!language)
        return;
    bool codeFromOption = false;
    bool codeFromFile = false;
    qsizetype operand = -1;
    for (qsizetype i = 0; i < qsizetype(args.size()); ++i) {
        const ShellWord &word = args[i];
        const QString &w = word.literal;
        const bool codeOption =
            language->codeOptions.contains(w) ||
            (isOption(word) && !w.startsWith(u"--") &&
             language->codeOptions.contains(u'-' + w.back())); // clusters: perl -ne
        if (codeOption && i + 1 < qsizetype(args.size())) {
            codeWord(args[i + 1], name + u' ' + w, replaced, false);
            codeFromOption = true;
            ++i;
        } else if (language->fileOptions.contains(w)) {
            codeFromFile = true;
            ++i;
        } else if (language->optionsWithArgument.contains(w)) {
            ++i;
        } else if (!isOption(word) && operand < 0) {
            operand = i;
        }
    }
    if (language->codeIsFirstOperand && !codeFromOption && !codeFromFile && operand >= 0)
        codeWord(args[operand], name, replaced, false);
}

// find's -exec, -execdir, -ok and -okdir run a command on each name found, written in
// place of "{}".
void ParseFinder::findExec(Words words)
{
    static const QStringList actions{u"-exec"_s, u"-execdir"_s, u"-ok"_s, u"-okdir"_s};
    // fd runs its -x and -X commands the same way.
    static const QStringList fdActions{u"-x"_s, u"--exec"_s, u"-X"_s, u"--exec-batch"_s};
    const QString program = words.empty() ? QString() : programName(words.front());
    const bool fd = program == u"fd" || program == u"fdfind";
    for (qsizetype i = 0; i < qsizetype(words.size()); ++i) {
        if (!actions.contains(words[i].literal) && !(fd && fdActions.contains(words[i].literal)))
            continue;
        qsizetype end = i + 1;
        while (end < qsizetype(words.size()) && words[end].literal != u";" &&
               words[end].literal != u"+")
            ++end;
        commandAt(words.subspan(i + 1, end - i - 1), u"{}"_s, false);
        i = end;
    }
}

// A word that a program reads as code: data in it could run, and so could what it
// calls. A static word is read in turn (as a shell's script, when a shell reads it).
void ParseFinder::codeWord(const ShellWord &word, const QString &form, const QString &replaced,
                           bool readsShell)
{
    if (word.carriesData)
        return add(SecondParse::Kind::Code, form, word.begin, word.end);
    if (!replaced.isEmpty() && word.literal.contains(replaced))
        return add(SecondParse::Kind::Splice, form + u" … "_s + replaced);
    if (!readsShell) {
        const bool sed = form == u"sed" || form.startsWith(u"sed ");
        if (sed ? sedRunsCommands(word.literal) : mayCallAShell(word.literal))
            add(SecondParse::Kind::Code, form);
        return;
    }
    m_found += findIn(word.literal, m_depth + 1);
}

bool ParseFinder::isWritten(const ShellWord &word) const
{
    for (const QString &file : m_script.writtenFiles)
        if (withoutDotSlash(file) == withoutDotSlash(word.literal))
            return true;
    return false;
}

} // namespace

QList<SecondParse> secondParses(const QString &command)
{
    return findIn(command.trimmed(), 0);
}

std::optional<QChar> activeCharacter(const QString &path, SecondParse::Kind kind)
{
    static const QString plain = u"_./,:@%+=-"_s;
    // "=" assigns: a name "PATH=0" would change where commands are found.
    static const QString arithmetic = u"[]$`()'\"\\{}="_s;
    for (const QChar c : path) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f;
        const bool active = kind == SecondParse::Kind::Arithmetic
                                ? control || arithmetic.contains(c)
                                : c.unicode() < 0x80 && !c.isLetterOrNumber() && !plain.contains(c);
        if (active)
            return c;
    }
    return std::nullopt;
}

} // namespace Tools
