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

// The groups among `groups` that hold a tool process. Reads the table once, and not
// at all when `groups` is empty.
QSet<qint64> llmProcessGroups(const Platform::ProcessTable &table, const QSet<qint64> &groups,
                              const QSet<QString> &userNames);

// The argument vector each group runs: the first member (leader first, then by process
// id) whose first word is a tool name, else the first member with readable arguments.
QHash<qint64, QStringList> foregroundCommands(const Platform::ProcessTable &table,
                                              const QSet<qint64> &groups,
                                              const QSet<QString> &userNames);

// True when the shell's login session holds a process other than the shell: a job in
// the background or one in the foreground.
bool hasOtherSessionProcesses(const Platform::ProcessTable &table, qint64 shellProcessId);

} // namespace Terminal
