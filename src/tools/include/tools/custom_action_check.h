#pragma once

#include "tools/second_parses.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Tools {

// Why a custom action did not run.
struct CustomActionRefusal
{
    enum class Reason : quint8
    {
        // More paths than the system takes as a program's arguments.
        TooManyPaths,
        // A path holds characters that a second parse of the command could run.
        NameWouldRun,
        // The command has a program write names it finds itself into code.
        NamesSpliced,
    };
    Reason reason = Reason::TooManyPaths;
    QString form; // the second parse, as the command writes it ("sh -c", "eval")
    SecondParse::Kind kind = SecondParse::Kind::Code;
    QString path; // the path that would have reached it

    bool operator==(const CustomActionRefusal &) const = default;
};

// Whether the command may run on the files in the folder: a file name never runs as
// code. Where the command parses text a second time (secondParses) and a path (a file's,
// or the folder's, which reaches it as the working folder) holds a character that parse
// could run, or where it has a program write names into code, it does not run.
std::optional<CustomActionRefusal>
customActionRefusal(const QString &command, const QStringList &files, const QString &folder);

// What the user is told of the refusal of the action named `actionName`. Main thread.
QString customActionRefusalText(const QString &actionName, const CustomActionRefusal &refusal);

// The action editor's warning for a command that parses text a second time, or nothing
// for one that does not. Main thread.
QString secondParseWarning(const QString &command);

} // namespace Tools
