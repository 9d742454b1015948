/*
 * Turns the commands running in terminal shells into entries that can be saved and typed again
 * later. It splits shell words, removes their quoting, drops wrapper words that stand before a
 * known tool, decides whether a command is worth resuming and builds the command line to retype.
 * Entries are stored as a compact JSON array sorted by path, with times kept as seconds from the
 * 2001 reference date. Decoding rejects the whole array if any one entry is malformed. loadAll
 * reads and removes the stored value, drops commands that are no longer resumable, then asks which
 * paths are still folders before handing the remaining entries to its callback; saveAll writes the
 * key or removes it.
 */
#include "terminal/resume_work.h"

#include "core/disk_questions.h"
#include "core/terminal_text.h"
#include "core/user_defaults.h"
#include "platform/file_system.h"
#include "terminal/process_inspection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Terminal::ResumeWork {
namespace {

// Stored times count seconds from the first of January 2001, UTC.
constexpr double referenceDateOffset = 978307200.0;

// These are standard terminal escape sequences: the first selects faint intensity and the second
// resets all attributes. replayScreenText wraps each replayed line in them so that old output
// shows dimmed.
const QString dimOn = QStringLiteral("\x1b[2m");
const QString dimOff = QStringLiteral("\x1b[0m");
// Carriage return plus line feed, so that each replayed line starts at the first column when it is
// written into the terminal.
const QString lineEnd = QStringLiteral("\r\n");

QSet<QString> latin1Set(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

bool isPlainCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // These are the characters that need no shell quoting: ASCII letters, digits and the listed
    // punctuation. commandLine leaves a word made only of these as it is, and needsReview flags a
    // command that has any other character apart from a space.
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           QStringView(u"_@%+=:,./-").contains(c);
}

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    // Covers the C0 controls, DEL and the C1 range. replayScreenText strips these so that a stored
    // line cannot send escape sequences of its own.
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F);
}

QString lastPathComponent(const QString &word)
{
    // With no slash, lastIndexOf gives -1, so mid(0) returns the whole word. A trailing slash
    // gives an empty name.
    return word.mid(word.lastIndexOf(u'/') + 1);
}

QString cutLine(const QString &line)
{
    // lineWidth is counted in UTF-16 units, not in characters or screen columns.
    if (line.size() <= lineWidth)
        return line;
    // Never leave half of a character written as two UTF-16 units.
    const int cut = line.at(lineWidth - 1).isHighSurrogate() ? lineWidth - 1 : lineWidth;
    return line.left(cut);
}

bool namesTool(const QString &word, const QSet<QString> &userToolNames)
{
    // Quoting is removed before the last path component is taken, so a full path or a quoted word
    // reduces to the bare lowercased name before the tool lookup.
    const QString name = lastPathComponent(unquotedWord(word)).trimmed().toLower();
    return !name.isEmpty() && isLLMToolName(name, userToolNames);
}

QJsonObject toJson(const ResumeWorkEntry &entry)
{
    QJsonObject object;
    object.insert(QStringLiteral("path"), entry.path);
    object.insert(QStringLiteral("command"), entry.command);
    object.insert(QStringLiteral("screen"), QJsonArray::fromStringList(entry.screen));
    // Example: an entry at Unix time 978307260 s is stored as 60.0, and fromJson adds the offset
    // back.
    object.insert(QStringLiteral("at"),
                  double(entry.at.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset);
    object.insert(QStringLiteral("pgid"), entry.pgid);
    return object;
}

// Returns nothing unless the value is an array whose items are all strings, so a single bad item
// rejects the entry.
std::optional<QStringList> stringArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        strings.append(item.toString());
    }
    return strings;
}

std::optional<ResumeWorkEntry> fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue command = object.value(QStringLiteral("command"));
    const std::optional<QStringList> screen = stringArray(object.value(QStringLiteral("screen")));
    const QJsonValue at = object.value(QStringLiteral("at"));
    const QJsonValue pgid = object.value(QStringLiteral("pgid"));
    // Every field is required and must have its exact JSON type. Any mismatch rejects this entry,
    // and decode then rejects the whole array.
    if (!value.isObject() || !path.isString() || !command.isString() || !screen || !at.isDouble() ||
        !pgid.isDouble())
        return std::nullopt;
    const double group = pgid.toDouble();
    // JSON numbers are doubles, so the process group must be a whole number within the qint32
    // range before the cast. For example, 12.5 and 3e10 are both rejected.
    if (group != std::floor(group) || group < std::numeric_limits<qint32>::min() ||
        group > std::numeric_limits<qint32>::max())
        return std::nullopt;
    ResumeWorkEntry entry;
    entry.path = path.toString();
    entry.command = command.toString();
    // A stored file is outside input: keep it within what a capture would write.
    for (const QString &line : screen->mid(std::max<qsizetype>(screen->size() - screenDepth, 0)))
        entry.screen.append(cutLine(line));
    // The millisecond product is truncated toward zero. A stored 60.0 gives 978307260000 ms in
    // UTC.
    entry.at = QDateTime::fromMSecsSinceEpoch(
        qint64((at.toDouble() + referenceDateOffset) * 1000.0), Qt::UTC);
    entry.pgid = qint32(group);
    return entry;
}

} // namespace

const QSet<QString> &excludedCommands()
{
    // Programs that are never offered for resuming, matched against the bare name from
    // programName. The set is built once, on the first call.
    static const QSet<QString> names =
        latin1Set({"ps",    "top", "htop", "less", "more", "man",  "cat",   "tail",  "head", "grep",
                   "sleep", "ls",  "git",  "brew", "sudo", "open", "clear", "watch", "du",   "df"});
    return names;
}

const QSet<QString> &wrapperCommands()
{
    // Words that may stand before the real program. isCommandWrapper also treats any word
    // containing '=' as a wrapper.
    static const QSet<QString> names = latin1Set(
        {"sh", "bash", "zsh", "dash", "env", "node", "deno", "bun", "npx", "ruby", "perl"});
    return names;
}

// Each argument made only of plain characters is kept as it is. Anything else, including an empty
// argument that would vanish when split again, goes through shellQuotedPaths.
QString commandLine(const QStringList &arguments)
{
    QStringList words;
    words.reserve(arguments.size());
    for (const QString &argument : arguments) {
        const bool plain = !argument.isEmpty() &&
                           std::all_of(argument.cbegin(), argument.cend(), isPlainCharacter);
        words.append(plain ? argument : Core::TerminalText::shellQuotedPaths({argument}));
    }
    return words.join(u' ');
}

QStringList splitWords(const QString &command)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        // Runs of blanks produce no empty words, because a word is appended only when inWord is
        // set.
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        word.append(c);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'\\' && i + 1 < command.size())
            word.append(command.at(++i));
    }
    if (inWord)
        words.append(word);
    return words;
}

// Removes the quoting that splitWords kept. Single quotes are dropped and switch literal mode on
// or off. Outside quotes, a backslash is dropped and the character after it is kept. A lone
// backslash at the end stays as it is.
QString unquotedWord(const QString &word)
{
    QString text;
    bool quoted = false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'\\' && i + 1 < word.size())
            text.append(word.at(++i));
        else
            text.append(c);
    }
    return text;
}

bool isCommandWrapper(const QString &word)
{
    const QString text = unquotedWord(word);
    // A word is a wrapper if it is an assignment such as FOO=1, or if its last path component is
    // in wrapperCommands, such as /usr/bin/env.
    return text.contains(u'=') || wrapperCommands().contains(lastPathComponent(text));
}

// Strips leading wrapper words only while some later word names a known tool. Example: env FOO=1
// followed by a tool name loses env, then FOO=1, and leaves only the tool. A wrapper with no tool
// after it, such as bash script.sh, is left intact. Because of the size check, a non-empty command
// always keeps at least one word.
QStringList commandTokens(const QString &command, const QSet<QString> &userToolNames)
{
    QStringList words = splitWords(command);
    while (words.size() >= 2 && isCommandWrapper(words.first())) {
        const bool toolFollows =
            std::any_of(words.cbegin() + 1, words.cend(),
                        [&](const QString &word) { return namesTool(word, userToolNames); });
        if (!toolFollows)
            break;
        words.removeFirst();
    }
    return words;
}

QString programName(const QString &command, const QSet<QString> &userToolNames)
{
    const QStringList words = commandTokens(command, userToolNames);
    // An empty or all-blank command gives an empty name, which isResumable treats as not
    // resumable.
    return words.isEmpty() ? QString() : lastPathComponent(unquotedWord(words.first()));
}

// Builds the text to type again. For the first named tool, --continue is appended unless a
// continue or resume flag is already present. For the second, the command becomes the program word
// followed by resume --last, unless its second word is already resume. Any other command is
// rejoined without its wrapper words.
QString resumeCommand(const QString &command, const QSet<QString> &userToolNames)
{
    QStringList words = commandTokens(command, userToolNames);
    if (words.isEmpty())
        return {};
    const QString program = lastPathComponent(unquotedWord(words.first()));
    if (program == u"claude") {
        static const QSet<QString> continuing = latin1Set({"--continue", "-c", "--resume", "-r"});
        const bool continues =
            std::any_of(words.cbegin() + 1, words.cend(), [](const QString &word) {
                return continuing.contains(unquotedWord(word));
            });
        if (!continues)
            words.append(QStringLiteral("--continue"));
    } else if (program == u"codex") {
        // Example: the second tool's program word followed by --flag x becomes that word plus
        // resume --last, and its other arguments are dropped.
        if (words.size() < 2 || unquotedWord(words.at(1)) != u"resume")
            return words.first() + QStringLiteral(" resume --last");
    }
    return words.join(u' ');
}

bool isTypeable(const QString &command)
{
    return Core::TerminalText::isTypeable(command);
}

bool isBlankLine(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

bool isResumable(const QString &command, const QSet<QString> &userToolNames)
{
    // A command that fails the typeable check is never offered, whatever its program is.
    if (!isTypeable(command))
        return false;
    const QString program = programName(command, userToolNames);
    return !program.isEmpty() && !excludedCommands().contains(program);
}

bool needsReview(const QString &command)
{
    // Spaces are allowed, but any quoting character, tab or non-ASCII character makes a command
    // need review.
    return std::any_of(command.cbegin(), command.cend(),
                       [](QChar c) { return c != u' ' && !isPlainCharacter(c); });
}

QStringList resumeScreenLines(const QStringList &lines)
{
    // Trailing blank lines are ignored. end is one past the last line with text: a last text line
    // at index 24 gives end 25, and the window then starts at 25 - screenDepth, or at 0 if that is
    // negative.
    const auto lastText = std::find_if(lines.crbegin(), lines.crend(),
                                       [](const QString &line) { return !isBlankLine(line); });
    if (lastText == lines.crend())
        return {};
    const qsizetype end = lines.crend() - lastText;
    const qsizetype start = std::max<qsizetype>(end - screenDepth, 0);
    QStringList kept;
    for (qsizetype i = start; i < end; ++i)
        kept.append(cutLine(lines.at(i)));
    return kept;
}

// Returns nothing for an empty screen. Otherwise it returns a line break, each stored line dimmed,
// then the bracketed label dimmed, with every part ending in CR LF.
QString replayScreenText(const QStringList &screen, const QString &separatorLabel)
{
    if (screen.isEmpty())
        return {};
    QStringList dimmed;
    for (QString line : screen) {
        line.removeIf(isControl);
        dimmed.append(dimOn + line + dimOff);
    }
    return lineEnd + dimmed.join(lineEnd) + lineEnd + dimOn + u'[' + separatorLabel + u']' +
           dimOff + lineEnd;
}

QByteArray encode(QList<ResumeWorkEntry> entries)
{
    // The stable sort by path gives the same bytes for the same set of entries. Entries that share
    // a path keep their given order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.path < b.path; });
    QJsonArray array;
    for (const ResumeWorkEntry &entry : entries)
        array.append(toJson(entry));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<ResumeWorkEntry>> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Malformed JSON, a top level that is not an array, or any bad entry rejects everything.
    // loadAll then falls back to an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ResumeWorkEntry> entries;
    for (const QJsonValue &value : document.array()) {
        std::optional<ResumeWorkEntry> entry = fromJson(value);
        if (!entry)
            return std::nullopt;
        entries.append(std::move(*entry));
    }
    return entries;
}

void loadAll(Core::UserDefaults &defaults, const QSet<QString> &userToolNames, QObject *context,
             std::function<void(QList<ResumeWorkEntry>)> loaded,
             const Core::DiskQuestionRunner &run, const Core::DiskPatience &patience)
{
    const QByteArray stored = defaults.data(settingsKey);
    // The key is removed before anything else, so a later load finds nothing unless saveAll writes
    // it again.
    defaults.remove(settingsKey);
    QList<ResumeWorkEntry> entries = decode(stored).value_or(QList<ResumeWorkEntry>());
    entries.removeIf([&userToolNames](const ResumeWorkEntry &entry) {
        return !isResumable(entry.command, userToolNames);
    });
    // Asked at start: a folder on a mount that no longer answers must not hold the
    // window up.
    QStringList paths;
    for (const ResumeWorkEntry &entry : std::as_const(entries))
        paths.append(entry.path);
    // Each path is checked through the given runner with the given patience. The callback receives
    // a map from path to result and may run after loadAll has returned, which is why entries and
    // loaded are moved into it.
    Core::askEachPath<bool>(
        run, context, paths,
        [](const QString &path) {
            return Platform::pathKindOnDisk(path) == Platform::PathKind::Folder;
        },
        [entries = std::move(entries),
         loaded = std::move(loaded)](const QHash<QString, bool> &folders) mutable {
            entries.removeIf([&folders](const ResumeWorkEntry &entry) {
                // A path with no answer in folders defaults to true and is kept. An entry is
                // removed only when the answer says the path is not a folder.
                return !folders.value(entry.path, true);
            });
            loaded(std::move(entries));
        },
        patience);
}

void saveAll(const QList<ResumeWorkEntry> &entries, Core::UserDefaults &defaults)
{
    // An empty list removes the key instead of storing an empty array.
    if (entries.isEmpty())
        defaults.remove(settingsKey);
    else
        defaults.setValue(settingsKey, encode(entries));
}

} // namespace Terminal::ResumeWork
