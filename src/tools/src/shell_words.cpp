#include "shell_words.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace Tools {

namespace {

using namespace Qt::StringLiterals;

const QString wordsPlaceholder = u"{files}"_s;

// Deeper than any script a person writes; past it, substitutions are read as text.
constexpr int deepestNesting = 16;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isNameStart(QChar c)
{
    return c == u'_' || (c.isLetter() && c.unicode() < 0x80);
}

bool isNameCharacter(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

// Reads a script (or the part of one inside a substitution) front to back.
class ScriptReader
{
public:
    ScriptReader(QStringView text, qsizetype offset, ShellScript &script, int depth)
        : m_text(text), m_offset(offset), m_script(script), m_depth(depth)
    {
    }

    // Reads commands to the end of the text, or, when `closing`, to the parenthesis that
    // closes the substitution it stands in (and past it).
    void readCommands(bool closing);
    // Reads the text as the shell reads double quotes, without an end quote: the line of a
    // here-document that the shell expands.
    // Whether it may carry a name.
    bool readExpandingText();
    qsizetype at() const { return m_at; }
    void setAt(qsizetype at) { m_at = at; }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    QChar peek(qsizetype ahead = 0) const
    {
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar();
    }
    bool ahead(QStringView text) const
    {
        return m_at < m_text.size() && m_text.sliced(m_at).startsWith(text);
    }
    // Past a quote or substitution that the text ends inside.
    void clampAt() { m_at = std::min(m_at, m_text.size()); }
    bool atPlaceholder() const { return ahead(wordsPlaceholder); }
    bool isProcessSubstitution() const
    {
        return (peek() == u'<' || peek() == u'>') && peek(1) == u'(';
    }
    bool isRedirection() const
    {
        return !isProcessSubstitution() && (peek() == u'<' || peek() == u'>' || ahead(u"&>"));
    }

    void endCommand();
    // Where the command or compound command that ended last begins in the script's
    // commands, as loops, groups and subshells open and close around them.
    void noteCompounds(const ShellCommand &command);
    void pipeLastCommand();
    // Nothing but reserved words ("if", "while", "!") before this place in the command.
    bool startsCommand() const;
    bool readOperator(bool closing, int &parentheses);
    void readWordInto(ShellCommand &command);
    ShellWord readWord();
    void readRedirection();
    void readHereDocumentOperator();
    void readHereDocumentBodies();
    void skipComment();

    void readSingleQuoted(ShellWord &word);
    void readAnsiCQuoted(ShellWord &word);
    void readDoubleQuoted(ShellWord &word, bool untilQuote);
    void readExpandable(ShellWord &word);
    void readDollar(ShellWord &word);
    void readBackquoted(ShellWord &word);
    void readSubstitution(ShellWord &word, qsizetype opening);
    void readParameter(ShellWord &word);
    void readArithmetic(QStringView closing, const QString &form);
    void readSubscripts(QStringView body);
    void readZshSubscript();
    void takeRaw(ShellWord &word, qsizetype from);
    void takeData(ShellWord &word, qsizetype from);
    void takeGlue(ShellWord &word, qsizetype from);
    void takePlaceholder(ShellWord &word);

    QStringView m_text;
    qsizetype m_offset;
    ShellScript &m_script;
    int m_depth;
    qsizetype m_at = 0;
    ShellCommand m_command;
    QList<HereDocument> m_documents;
    // Where each open loop, condition, group or subshell begins in the script's commands.
    QList<qsizetype> m_openCompounds;
    qsizetype m_lastBegins = -1;
};

void ScriptReader::readCommands(bool closing)
{
    int parentheses = 0;
    while (!atEnd()) {
        const QChar c = peek();
        if (isBlank(c)) {
            ++m_at;
        } else if (c == u'\\' && peek(1) == u'\n') {
            m_at += 2;
        } else if (c == u'#') {
            skipComment();
        } else if (c == u'\n') {
            ++m_at;
            endCommand();
            readHereDocumentBodies();
        } else if (startsCommand() && ahead(u"((")) {
            m_at += 2;
            readArithmetic(u"))", u"((…))"_s);
        } else if (isRedirection()) {
            readRedirection();
        } else if (endsShellWord(c) && !isProcessSubstitution()) {
            if (!readOperator(closing, parentheses))
                return;
        } else {
            readWordInto(m_command); // a word, <(...) and >(...) among them
        }
    }
    endCommand();
}

// False at the parenthesis that closes the substitution being read.
bool ScriptReader::readOperator(bool closing, int &parentheses)
{
    const QChar c = peek();
    endCommand();
    ++m_at;
    if (c == u'(') {
        ++parentheses;
        m_openCompounds.append(m_script.commands.size());
    } else if (c == u')') {
        if (parentheses == 0 && closing)
            return false;
        // A case pattern's ")" closes no subshell.
        if (parentheses > 0 && !m_openCompounds.isEmpty())
            m_lastBegins = m_openCompounds.takeLast();
        parentheses = std::max(0, parentheses - 1);
    } else if (c == u'|' && peek() != u'|') {
        pipeLastCommand();
        if (peek() == u'&')
            ++m_at; // |&
    } else if ((c == u'&' || c == u'|' || c == u';') && (peek() == c || peek() == u'&')) {
        ++m_at; // &&, ||, ;;, |&, ;&
    }
    return true;
}

bool ScriptReader::startsCommand() const
{
    static const QStringList reserved{u"!"_s,    u"{"_s,    u"if"_s,    u"then"_s,
                                      u"elif"_s, u"else"_s, u"while"_s, u"until"_s,
                                      u"do"_s,   u"time"_s, u"for"_s};
    for (const ShellWord &word : m_command)
        if (!reserved.contains(word.literal))
            return false;
    return true;
}

void ScriptReader::endCommand()
{
    if (m_command.isEmpty())
        return;
    noteCompounds(m_command);
    m_script.commands.append(std::exchange(m_command, {}));
}

void ScriptReader::noteCompounds(const ShellCommand &command)
{
    static const QStringList opening{u"if"_s,     u"for"_s,  u"while"_s, u"until"_s,
                                     u"select"_s, u"case"_s, u"{"_s};
    static const QStringList closing{u"fi"_s, u"done"_s, u"esac"_s, u"}"_s};
    const qsizetype index = m_script.commands.size();
    m_lastBegins = index;
    const ShellWord &first = command.front();
    if (!first.isStatic())
        return;
    if (opening.contains(first.literal))
        m_openCompounds.append(index);
    else if (closing.contains(first.literal) && !m_openCompounds.isEmpty())
        m_lastBegins = m_openCompounds.takeLast();
}

void ScriptReader::pipeLastCommand()
{
    if (m_lastBegins < 0)
        return;
    for (qsizetype i = m_lastBegins; i < m_script.commands.size(); ++i)
        if (!m_script.pipedCommands.contains(i))
            m_script.pipedCommands.append(i);
}

void ScriptReader::skipComment()
{
    while (!atEnd() && peek() != u'\n')
        ++m_at;
}

// A number right before a redirection is the descriptor it redirects, not a word.
void ScriptReader::readWordInto(ShellCommand &command)
{
    ShellWord word = readWord();
    const QStringView raw = m_text.sliced(word.begin - m_offset, word.end - word.begin);
    bool digits = !raw.isEmpty();
    for (QChar c : raw)
        digits = digits && c.isDigit();
    if (digits && (peek() == u'<' || peek() == u'>'))
        return;
    command.append(std::move(word));
}

ShellWord ScriptReader::readWord()
{
    ShellWord word;
    word.begin = m_offset + m_at;
    while (!atEnd()) {
        const QChar c = peek();
        if (isProcessSubstitution()) {
            word.isProcessSubstitution = true;
            readSubstitution(word, 2);
        } else if (endsShellWord(c)) {
            break;
        } else if (c == u'\\') {
            if (peek(1) != u'\n') {
                word.literal += peek(1);
                word.glue += peek(1);
            }
            m_at += 2;
            clampAt();
        } else if (c == u'\'') {
            readSingleQuoted(word);
        } else if (ahead(u"$'")) {
            readAnsiCQuoted(word);
        } else if (c == u'"' || ahead(u"$\"")) {
            m_at += c == u'"' ? 1 : 2;
            readDoubleQuoted(word, true);
        } else {
            readExpandable(word);
        }
    }
    m_at = std::min(m_at, m_text.size());
    word.end = m_offset + m_at;
    return word;
}

// "<<WORD", "<<-WORD", "<<<WORD", "<file", ">file", "2>&1", "&>file": the target is no
// argument, though what runs inside it is read.
void ScriptReader::readRedirection()
{
    if (ahead(u"<<") && !ahead(u"<<<"))
        return readHereDocumentOperator();
    const bool hereString = ahead(u"<<<");
    bool writes = false;
    for (QStringView op : {u"<<<", u"&>>", u"<>", u"<&", u">&", u">>", u">|", u"&>", u"<", u">"}) {
        if (ahead(op)) {
            m_at += op.size();
            writes = op.contains(u'>') && !op.endsWith(u'&');
            break;
        }
    }
    while (isBlank(peek()))
        ++m_at;
    if (atEnd() || endsShellWord(peek()))
        return;
    const ShellWord target = readWord();
    if (writes)
        m_script.writtenFiles.append(target.literal);
    if (hereString && target.carriesData)
        m_script.dataInputs.append(u"<<<"_s);
}

void ScriptReader::readHereDocumentOperator()
{
    m_at += 2;
    HereDocument document;
    document.stripsTabs = peek() == u'-';
    if (document.stripsTabs)
        ++m_at;
    while (isBlank(peek()))
        ++m_at;
    const qsizetype start = m_at;
    const ShellWord word = readWord();
    const QStringView raw = m_text.sliced(start, m_at - start);
    document.expands = !raw.contains(u'\'') && !raw.contains(u'"') && !raw.contains(u'\\');
    document.delimiter = word.literal;
    if (!document.delimiter.isEmpty())
        m_documents.append(document);
}

// After a line end: the texts of the here-documents that the line announced. What the
// shell expands in them runs as in double quotes.
void ScriptReader::readHereDocumentBodies()
{
    for (const HereDocument &document : std::exchange(m_documents, {})) {
        while (!atEnd()) {
            qsizetype end = m_text.indexOf(u'\n', m_at);
            if (end < 0)
                end = m_text.size();
            const QStringView line = m_text.sliced(m_at, end - m_at);
            const bool ended = document.endsAt(line);
            if (!ended && document.expands) {
                ScriptReader lineReader(line, m_offset + m_at, m_script, m_depth + 1);
                if (lineReader.readExpandingText() &&
                    !m_script.dataInputs.contains(u"<<"_s + document.delimiter))
                    m_script.dataInputs.append(u"<<"_s + document.delimiter);
            }
            m_at = std::min(end + 1, m_text.size());
            if (ended)
                break;
        }
    }
}

bool ScriptReader::readExpandingText()
{
    ShellWord word;
    readDoubleQuoted(word, false);
    return word.carriesData;
}

void ScriptReader::readSingleQuoted(ShellWord &word)
{
    const qsizetype end = m_text.indexOf(u'\'', m_at + 1);
    const qsizetype stop = end < 0 ? m_text.size() : end;
    const QStringView inside = m_text.sliced(m_at + 1, stop - m_at - 1);
    word.literal += inside;
    // The placeholder is written for the shell even there.
    if (const qsizetype placeholders = inside.count(wordsPlaceholder); placeholders > 0) {
        word.carriesData = word.holdsPlaceholder = true;
        word.dataParts += int(placeholders);
    }
    word.glue += inside.toString().remove(wordsPlaceholder);
    m_at = stop + 1;
    clampAt();
}

void ScriptReader::readAnsiCQuoted(ShellWord &word)
{
    m_at += 2;
    while (!atEnd() && peek() != u'\'') {
        if (atPlaceholder()) {
            takePlaceholder(word);
            continue;
        }
        word.literal += peek();
        word.glue += peek();
        m_at += peek() == u'\\' ? 2 : 1;
    }
    ++m_at;
    clampAt();
}

void ScriptReader::readDoubleQuoted(ShellWord &word, bool untilQuote)
{
    while (!atEnd()) {
        const QChar c = peek();
        if (untilQuote && c == u'"') {
            ++m_at;
            return;
        }
        if (c == u'\\') {
            const QChar next = peek(1);
            const qsizetype before = word.literal.size();
            if (!u"$`\"\\\n"_s.contains(next))
                word.literal += c;
            if (next != u'\n')
                word.literal += next;
            word.glue += word.literal.sliced(before);
            m_at += 2;
            clampAt();
        } else {
            readExpandable(word);
        }
    }
}

// What words and double quotes share: "$", "`", the placeholder, or a plain character.
void ScriptReader::readExpandable(ShellWord &word)
{
    const QChar c = peek();
    if (c == u'$') {
        readDollar(word);
    } else if (c == u'`') {
        readBackquoted(word);
    } else if (atPlaceholder()) {
        takePlaceholder(word);
    } else {
        word.literal += c;
        word.glue += c;
        ++m_at;
    }
}

void ScriptReader::takePlaceholder(ShellWord &word)
{
    word.carriesData = word.holdsPlaceholder = true;
    ++word.dataParts;
    word.literal += wordsPlaceholder;
    m_at += wordsPlaceholder.size();
}

// "$" and what follows it: a parameter, a substitution or arithmetic.
void ScriptReader::readDollar(ShellWord &word)
{
    const qsizetype from = m_at;
    const QChar next = peek(1);
    if (ahead(u"$((")) {
        m_at += 3;
        readArithmetic(u"))", u"$((…))"_s);
        takeGlue(word, from);
    } else if (next == u'(') {
        readSubstitution(word, 2);
    } else if (next == u'[') {
        m_at += 2;
        readArithmetic(u"]", u"$[…]"_s);
        takeGlue(word, from);
    } else if (next == u'{') {
        readParameter(word);
    } else if (isNameStart(next)) {
        m_at += 1;
        while (isNameCharacter(peek()))
            ++m_at;
        readZshSubscript();
        takeData(word, from);
    } else if ((next.isDigit() && next != u'0') || next == u'@' || next == u'*') {
        m_at += 2; // the arguments
        takeData(word, from);
    } else if (u"#?$!-0"_s.contains(next) && !next.isNull()) {
        m_at += 2; // counts, statuses, process ids, the options, the shell's name
        takeGlue(word, from);
    } else {
        word.literal += u'$';
        word.glue += u'$';
        ++m_at;
    }
}

void ScriptReader::takeRaw(ShellWord &word, qsizetype from)
{
    word.literal += m_text.sliced(from, std::min(m_at, m_text.size()) - from);
}

// An expansion that may carry a name.
void ScriptReader::takeData(ShellWord &word, qsizetype from)
{
    word.carriesData = true;
    ++word.dataParts;
    takeRaw(word, from);
}

// An expansion that carries no name (a count, a status, a sum): text of the word's own.
void ScriptReader::takeGlue(ShellWord &word, qsizetype from)
{
    const qsizetype before = word.literal.size();
    takeRaw(word, from);
    word.glue += word.literal.sliced(before);
}

// `...`: the commands inside are read as a script of their own.
void ScriptReader::readBackquoted(ShellWord &word)
{
    const qsizetype from = m_at;
    qsizetype end = m_at + 1;
    while (end < m_text.size() && m_text[end] != u'`')
        end += m_text[end] == u'\\' ? 2 : 1;
    end = std::min(end, m_text.size());
    if (m_depth < deepestNesting) {
        ScriptReader inner(m_text.sliced(from + 1, end - from - 1), m_offset + from + 1, m_script,
                           m_depth + 1);
        inner.readCommands(false);
    }
    m_at = end + 1;
    clampAt();
    takeData(word, from);
}

// $(...), <(...), >(...): the commands up to the closing parenthesis.
void ScriptReader::readSubstitution(ShellWord &word, qsizetype opening)
{
    const qsizetype from = m_at;
    if (m_depth < deepestNesting) {
        ScriptReader inner(m_text, m_offset, m_script, m_depth + 1);
        inner.setAt(m_at + opening);
        inner.readCommands(true);
        m_at = inner.at();
    } else {
        m_at = m_text.size();
    }
    takeData(word, from);
}

// ${...}: a parameter, perhaps with a default that holds further expansions. ${#name} is
// a length; ${!name} and zsh's ${(P)name} read the value as a name, and zsh's
// ${(e)name} and bash's ${name@P} read it as code.
void ScriptReader::readParameter(ShellWord &word)
{
    const qsizetype from = m_at;
    m_at += 2;
    ShellWord inner;
    while (!atEnd() && peek() != u'}') {
        const QChar c = peek();
        if (c == u'\\') {
            m_at += 2;
            clampAt();
        } else if (c == u'\'') {
            readSingleQuoted(inner);
        } else if (c == u'"') {
            ++m_at;
            readDoubleQuoted(inner, true);
        } else if (c == u'$') {
            readDollar(inner);
        } else if (c == u'`') {
            readBackquoted(inner);
        } else {
            ++m_at;
        }
    }
    ++m_at;
    clampAt();
    const QStringView body = m_text.sliced(from + 2, m_at - from - 2);
    if (body.startsWith(u'!'))
        m_script.evaluations.append({ShellEvaluation::Kind::Arithmetic, u"${!…}"_s, true});
    const qsizetype flagsEnd = body.startsWith(u'(') ? body.indexOf(u')') : -1;
    if (flagsEnd > 0 && body.first(flagsEnd).contains(u'e'))
        m_script.evaluations.append({ShellEvaluation::Kind::Code, u"${(e)…}"_s, true});
    if (flagsEnd > 0 && body.first(flagsEnd).contains(u'P'))
        m_script.evaluations.append({ShellEvaluation::Kind::Arithmetic, u"${(P)…}"_s, true});
    if (body.endsWith(u"@P}"))
        m_script.evaluations.append({ShellEvaluation::Kind::Code, u"${…@P}"_s, true});
    readSubscripts(body);
    if (body.startsWith(u'#'))
        takeGlue(word, from);
    else
        takeData(word, from);
}

// Text that arithmetic reads a value from: a variable's name or an expansion.
bool readsAValue(QStringView text)
{
    for (QChar c : text)
        if (c == u'$' || c == u'`' || isNameStart(c))
            return true;
    return false;
}

// Where `text` holds the bracket that closes the one it starts with, or -1.
qsizetype closingBracket(QStringView text)
{
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'[')
            ++depth;
        else if (text[i] == u']' && --depth == 0)
            return i;
    }
    return -1;
}

// The subscript of an array (${a[i]}), the offset and length of a substring (${x:i:n},
// which zsh also reads as modifiers) and zsh's padding flags (${(l:n:)x}) are arithmetic:
// a value read there whose text holds "a[$(...)]" runs the command.
void ScriptReader::readSubscripts(QStringView body)
{
    qsizetype at = 0;
    if (body.startsWith(u'(')) {
        const qsizetype flagsEnd = body.indexOf(u')');
        if (flagsEnd < 0)
            return;
        if (body.first(flagsEnd).contains(u'$'))
            m_script.evaluations.append({ShellEvaluation::Kind::Arithmetic, u"${(…)…}"_s, true});
        at = flagsEnd + 1;
    }
    if (at < body.size() && (body[at] == u'#' || body[at] == u'!'))
        ++at;
    const qsizetype nameStart = at;
    while (at < body.size() && isNameCharacter(body[at]))
        ++at;
    if (at == nameStart && at < body.size() && u"@*#?$!-"_s.contains(body[at]))
        ++at; // a special parameter
    if (at < body.size() && body[at] == u'[') {
        const qsizetype end = closingBracket(body.sliced(at));
        const QStringView subscript = end < 0 ? body.sliced(at + 1) : body.sliced(at + 1, end - 1);
        if (subscript != u"@" && subscript != u"*" && readsAValue(subscript))
            m_script.evaluations.append({ShellEvaluation::Kind::Arithmetic, u"${…[…]}"_s, true});
        at = end < 0 ? body.size() : at + end + 1;
    }
    if (at + 1 < body.size() && body[at] == u':' && !u"-=?+"_s.contains(body[at + 1]) &&
        readsAValue(body.sliced(at + 1).chopped(body.endsWith(u'}') ? 1 : 0)))
        m_script.evaluations.append({ShellEvaluation::Kind::Arithmetic, u"${…:…}"_s, true});
}

// zsh reads "$a[i]" as an element of the array a.
void ScriptReader::readZshSubscript()
{
    if (peek() != u'[')
        return;
    const QStringView rest = m_text.sliced(m_at);
    const qsizetype end = closingBracket(rest);
    if (readsAValue(end < 0 ? rest.sliced(1) : rest.sliced(1, end - 1)))
        m_script.evaluations.append({ShellEvaluation::Kind::Arithmetic, u"$…[…]"_s, true});
}

// Up to `closing` at the same depth of parentheses (or brackets): arithmetic, in which a
// name or an expansion reads a value.
void ScriptReader::readArithmetic(QStringView closing, const QString &form)
{
    ShellEvaluation evaluation{ShellEvaluation::Kind::Arithmetic, form, false};
    int depth = 0;
    ShellWord inner;
    while (!atEnd()) {
        const QChar c = peek();
        if (depth == 0 && ahead(closing)) {
            m_at += closing.size();
            break;
        }
        if (c == u'$' || c == u'`') {
            evaluation.readsValues = true;
            c == u'$' ? readDollar(inner) : readBackquoted(inner);
            continue;
        }
        if (isNameStart(c))
            evaluation.readsValues = true;
        if (c == u'(' || c == u'[')
            ++depth;
        else if (c == u')' || c == u']')
            depth = std::max(0, depth - 1);
        ++m_at;
    }
    m_script.evaluations.append(evaluation);
}

} // namespace

bool isReservedWord(const ShellWord &word)
{
    static const QStringList reserved{u"!"_s,    u"{"_s,    u"}"_s,    u"if"_s,    u"then"_s,
                                      u"elif"_s, u"else"_s, u"fi"_s,   u"while"_s, u"until"_s,
                                      u"do"_s,   u"done"_s, u"time"_s, u"coproc"_s};
    return word.isStatic() && reserved.contains(word.literal);
}

bool isAssignment(const ShellWord &word)
{
    static const QRegularExpression assignment(uR"(^[A-Za-z_][A-Za-z0-9_]*(\[.*\])?\+?=)"_s);
    return word.literal.contains(assignment);
}

bool endsShellWord(QChar c)
{
    return isBlank(c) || c == u'\n' || u";&|()<>"_s.contains(c);
}

ShellScript readShellScript(QStringView text, qsizetype offset)
{
    ShellScript script;
    ScriptReader reader(text, offset, script, 0);
    reader.readCommands(false);
    return script;
}

} // namespace Tools
