/*
 * Answers questions about process groups and shells from one read of the platform's process table.
 * It finds which groups run a known LLM tool, the command line that best stands for each group,
 * the short name of each group leader, and which shells have other processes in their session.
 * Tool names come from a built-in set plus a caller-given set, and both sides are compared after
 * normalizing to the lowercase last path component of the first word. Short names in the table are
 * cut to 15 bytes, so a short name of that length is also matched against tool names cut the same
 * way.
 */
#include "terminal/process_inspection.h"

#include "platform/process_table.h"

#include <QRegularExpression>

#include <algorithm>

namespace Terminal {
namespace {

// The kernel keeps the first 15 bytes of an executable's name (16 with the NUL).
constexpr qsizetype shortNameBytes = 15;

// The cut is made on bytes, so a multi-byte UTF-8 character can be split at byte 15; both sides of
// a comparison are cut alike, so equal names stay equal.
QByteArray cutToShortName(const QString &name)
{
    return name.toUtf8().left(shortNameBytes);
}

bool isToolCommandLine(const QStringList &arguments, const QSet<QString> &userNames)
{
    // The arguments are joined and normalized, so only the first word's last path component
    // counts: ["/usr/bin/Claude", "--resume"] gives "claude".
    const std::optional<QString> name = normalizedProcessName(arguments.join(u' '));
    return name && isLLMToolName(*name, userNames);
}

QHash<qint64, QList<qint64>> membersByGroup(const QList<Platform::ProcessRecord> &records,
                                            const QSet<qint64> &groups)
{
    // Only records whose group was asked about are collected; a group with no record gets no entry
    // at all.
    QHash<qint64, QList<qint64>> members;
    for (const Platform::ProcessRecord &record : records) {
        if (groups.contains(record.processGroup))
            members[record.processGroup].append(record.pid);
    }
    for (auto it = members.begin(); it != members.end(); ++it) {
        const qint64 leader = it.key();
        // Puts the group leader (the pid equal to the group id) first and the rest in ascending
        // pid order: leader 300 with members 310 and 305 gives 300, 305, 310.
        std::sort(it->begin(), it->end(), [leader](qint64 a, qint64 b) {
            if ((a == leader) != (b == leader))
                return a == leader;
            return a < b;
        });
    }
    return members;
}

std::optional<QStringList> commandOfGroup(const Platform::ProcessTable &table,
                                          const QList<qint64> &members,
                                          const QSet<QString> &userNames)
{
    // Holds the first member with a nonempty command line, which is the leader's when the leader
    // has one.
    std::optional<QStringList> fallback;
    for (const qint64 pid : members) {
        const QStringList arguments = table.arguments(pid).value_or(QStringList());
        // Members whose arguments are missing or join to empty text are skipped.
        if (arguments.join(u' ').isEmpty())
            continue;
        // The first member whose command names a tool wins outright; otherwise the fallback is
        // returned, and nullopt when no member had arguments.
        if (isToolCommandLine(arguments, userNames))
            return arguments;
        if (!fallback)
            fallback = arguments;
    }
    return fallback;
}

QSet<qint64> llmGroupsAmong(const QList<Platform::ProcessRecord> &records,
                            const QSet<qint64> &groups, const QSet<QString> &userNames)
{
    QSet<qint64> found;
    for (const Platform::ProcessRecord &record : records) {
        // Matches on the table's short command name, not the arguments, and each group stops being
        // tested once one of its records matches.
        if (!groups.contains(record.processGroup) || found.contains(record.processGroup))
            continue;
        if (isLLMCommandName(record.command, userNames))
            found.insert(record.processGroup);
        // Stops early once every asked-for group has been found.
        if (found.size() == groups.size())
            break;
    }
    return found;
}

QHash<qint64, QStringList> commandsAmong(const Platform::ProcessTable &table,
                                         const QList<Platform::ProcessRecord> &records,
                                         const QSet<qint64> &groups, const QSet<QString> &userNames)
{
    QHash<qint64, QStringList> commands;
    const QHash<qint64, QList<qint64>> members = membersByGroup(records, groups);
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (std::optional<QStringList> command = commandOfGroup(table, *it, userNames))
            commands.insert(it.key(), *command);
    }
    return commands;
}

} // namespace

const QSet<QString> &defaultLLMProcessNames()
{
    // Built once on the first call and the same set is returned after that.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name : {"claude", "codex", "gemini", "grok", "agy", "aider",
                                 "cursor-agent", "copilot", "goose", "opencode", "crush", "amp",
                                 "droid", "qwen", "kimi", "cline", "openhands", "ollama", "llm"})
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}

bool isLLMToolName(const QString &name, const QSet<QString> &userNames)
{
    return defaultLLMProcessNames().contains(name) || userNames.contains(name);
}

std::optional<QString> normalizedProcessName(const QString &text)
{
    // With only spaces in the text, the list is empty and the whole text is used, which trims to
    // empty and yields nullopt.
    const QStringList pieces = text.split(u' ', Qt::SkipEmptyParts);
    QString word = pieces.isEmpty() ? text : pieces.first();
    // "  /opt/X/Codex run" gives "codex"; a text ending in a slash, such as "bin/", gives empty
    // and so nullopt.
    word = word.mid(word.lastIndexOf(u'/') + 1).trimmed().toLower();
    if (word.isEmpty())
        return std::nullopt;
    return word;
}

QSet<QString> llmProcessNames(const QString &setting)
{
    // The setting is empty unless the user names tools; no pattern is compiled for that.
    if (setting.trimmed().isEmpty())
        return {};
    // Static, so the pattern is compiled once; commas and any whitespace both separate, and
    // "Aider, /usr/bin/goose" gives {"aider", "goose"}.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QSet<QString> names;
    for (const QString &piece : setting.split(separators, Qt::SkipEmptyParts)) {
        if (const std::optional<QString> name = normalizedProcessName(piece))
            names.insert(*name);
    }
    return names;
}

bool isLLMCommandName(const QString &shortName, const QSet<QString> &userNames)
{
    const std::optional<QString> name = normalizedProcessName(shortName);
    if (!name)
        return false;
    if (isLLMToolName(*name, userNames))
        return true;
    // A longer tool name appears cut in the kernel's table.
    if (name->toUtf8().size() < shortNameBytes)
        return false;
    // A tool name shorter than 15 bytes cuts to itself and cannot equal a 15-byte cut, so only
    // long tool names can match here.
    const QByteArray cut = cutToShortName(*name);
    const auto matchesCut = [&cut](const QString &tool) { return cutToShortName(tool) == cut; };
    return std::any_of(defaultLLMProcessNames().cbegin(), defaultLLMProcessNames().cend(),
                       matchesCut) ||
           std::any_of(userNames.cbegin(), userNames.cend(), matchesCut);
}

ProcessAnswers answerProcessQuestion(const Platform::ProcessTable &table,
                                     const ProcessQuestion &question)
{
    ProcessAnswers answers;
    // The process list is read only when groups are asked about; leaderNames holds the groups
    // whose leader record is present.
    if (!question.groups.isEmpty()) {
        const QList<Platform::ProcessRecord> records = table.processes();
        answers.llmGroups = llmGroupsAmong(records, question.groups, question.toolNames);
        answers.commands = commandsAmong(table, records, question.groups, question.toolNames);
        for (const Platform::ProcessRecord &record : records) {
            if (record.pid == record.processGroup && question.groups.contains(record.pid))
                answers.leaderNames.insert(record.pid, record.command);
        }
    }
    // Shells are checked even when no groups are asked about; pids of zero or below are skipped.
    for (const qint64 shell : question.shells) {
        if (shell > 0 && table.hasOtherSessionProcesses(shell))
            answers.busyShells.insert(shell);
    }
    return answers;
}

} // namespace Terminal
