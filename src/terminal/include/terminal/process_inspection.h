#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {
class ProcessTable;
}

namespace Terminal {

// Which command-line AI tools run in a shell's foreground and what command each
// foreground job runs, read from the process table. Pure functions apart from the
// table handed in.

// The tool names that always count.
const QSet<QString> &defaultLLMProcessNames();

// Whether a normalised name is a default tool name or one of the user's.
bool isLLMToolName(const QString &name, const QSet<QString> &userNames);

// The first word of a command line, without its folder, trimmed and in lower case;
// none when nothing is left.
std::optional<QString> normalizedProcessName(const QString &text);

// The user's extra tool names from the setting's text: separated by commas and white
// space in any mix, each normalised.
QSet<QString> llmProcessNames(const QString &setting);

// Whether a kernel short name (cut at 15 bytes) is one of the tool names.
bool isLLMCommandName(const QString &shortName, const QSet<QString> &userNames);

// What the session store asks of the process table. Reading /proc can wait on the
// processes read (the command line of a process whose memory is being changed), so it is
// answered off the main thread.
struct ProcessQuestion
{
    QSet<qint64> groups;     // foreground process groups of shells
    QSet<qint64> shells;     // shells whose login sessions are looked into
    QSet<QString> toolNames; // the user's AI tool names
};

struct ProcessAnswers
{
    // The groups asked about that hold an AI tool process.
    QSet<qint64> llmGroups;
    // The argument vector each group runs: that of the first member (leader first, then
    // by process id) whose first word is a tool name, else of the first member with
    // readable arguments.
    QHash<qint64, QStringList> commands;
    // The kernel's name of each group's leader, where it still runs.
    QHash<qint64, QString> leaderNames;
    // The shells whose login sessions hold a process other than the shell: a job in the
    // background or one in the foreground, which would end with the shell.
    QSet<qint64> busyShells;
};

// Reads the table once (not at all without groups) and each shell's session.
ProcessAnswers answerProcessQuestion(const Platform::ProcessTable &table,
                                     const ProcessQuestion &question);

} // namespace Terminal
