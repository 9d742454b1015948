#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace App {

// What the program's own options ask for before it opens a window or reaches a running
// instance: the help and the version, which need neither, and a refusal of an option it
// does not know, which would otherwise be taken for a location or dropped in silence.
struct CommandLineAnswer
{
    QString text;     // printed on the standard output when exitCode is 0, else on the error output
    int exitCode = 0; // the program's exit status
};

// Whether the toolkit's own options (-platform, -style, ...) are still on the command
// line. Before the toolkit has taken them out, the options it is known to read are passed
// over, so that anything else is refused before the toolkit starts: without a display
// the toolkit would end the program before the refusal could be said.
enum class ToolkitOptions
{
    Present,
    Removed
};

// The answer to the command line (argument 0 is the program), or nothing when the
// program is to run. Its options are --help (-h), --version and --lang CODE; after "--"
// every argument is a location.
std::optional<CommandLineAnswer> readCommandLine(const QStringList &arguments,
                                                 ToolkitOptions toolkitOptions);

// Prints the answer where it belongs and returns its exit status.
int printCommandLineAnswer(const CommandLineAnswer &answer);

} // namespace App
