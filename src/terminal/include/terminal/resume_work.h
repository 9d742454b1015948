#pragma once

#include "core/disk_questions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Core {
class UserDefaults;
}

namespace Terminal {

// A job that ran in a folder's terminal when the application last quit: what the next
// launch offers to start again in the same folder. Identified by its folder.
struct ResumeWorkEntry
{
    // The session key of the folder.
    QString path;
    // The job's arguments as one shell command line (see ResumeWork::commandLine).
    QString command;
    // The last lines of the terminal at capture time, top to bottom.
    QStringList screen;
    QDateTime at;
    qint32 pgid = 0;

    friend bool operator==(const ResumeWorkEntry &, const ResumeWorkEntry &) = default;
};

// The stored form of resume work under "terminalResumeWork" and the rules for command
// lines: which programs are never resumed, how launcher programs are looked through
// to the AI tool they start, and how a tool is told to continue its last conversation.
namespace ResumeWork {

// The settings key; its value holds screen text, so it lives only in the owner-only
// settings file and is never logged.
inline const QString settingsKey = QStringLiteral("terminalResumeWork");

// Most lines of a saved screen, and most characters of each.
inline constexpr int screenDepth = 40;
inline constexpr int lineWidth = 400;

// Programs not worth starting again: pagers, viewers, one-shot commands.
const QSet<QString> &excludedCommands();
// Programs that start another: a word naming one of them (or an environment
// assignment such as FOO=1) is looked through when an AI tool follows it.
const QSet<QString> &wrapperCommands();

// An argument vector as one command line for the shell: an argument made only of
// letters, digits and _@%+=:,./- stays as it is, any other is put in single quotes
// (a quote inside written '\''), so that the line typed again runs the same arguments.
QString commandLine(const QStringList &arguments);
// The words of a command line, split at spaces outside single quotes; each word keeps
// its quotes.
QStringList splitWords(const QString &command);
// A word without its quoting.
QString unquotedWord(const QString &word);

// True when a word starts another program rather than being the program.
bool isCommandWrapper(const QString &word);
// The words of a command line with the launcher words in front of an AI tool removed.
QStringList commandTokens(const QString &command, const QSet<QString> &userToolNames);
// The program a command line runs (the last path component of its first word after
// the launchers); empty when there is none.
QString programName(const QString &command, const QSet<QString> &userToolNames);
// The command line typed to resume: an AI tool is asked to continue its last
// conversation; any other command runs as it was.
QString resumeCommand(const QString &command, const QSet<QString> &userToolNames);

// Whether a command can be typed into a shell: it holds no control character the
// line editor would act on (nor bytes that are not UTF-8).
bool isTypeable(const QString &command);
// Whether a command may be captured and typed again: it is typeable and names a
// program that is not excluded.
bool isResumable(const QString &command, const QSet<QString> &userToolNames);
// A command that needed quoting is typed without its line feed, so that the user reads
// it before it runs; a plain one runs at once.
bool needsReview(const QString &command);

// A line holding nothing but spaces and tabs.
bool isBlankLine(const QString &line);
// The lines kept of a screen: up to the last non-blank line and at most screenDepth
// lines, each cut to lineWidth characters.
QStringList resumeScreenLines(const QStringList &lines);
// The saved screen as it is shown before the command is typed: dimmed lines under a
// separator. Control characters in the lines are dropped, since the text goes to the
// display as if the program had written it. Empty for an empty screen.
QString replayScreenText(const QStringList &screen, const QString &separatorLabel);

QByteArray encode(QList<ResumeWorkEntry> entries);
// None when the bytes are not an array of whole entries.
std::optional<QList<ResumeWorkEntry>> decode(const QByteArray &bytes);

// The stored entries still worth resuming (their folder exists, their command can be
// resumed), in stored order, handed to `loaded` on the thread of `context` unless it
// went. Each folder is asked about on its own disk's threads (`run`): an entry whose disk
// did not answer before `patience` gave up is kept, and its shell starts once the disk
// answers. The stored value is removed at once in every case: entries are offered once.
void loadAll(Core::UserDefaults &defaults, const QSet<QString> &userToolNames, QObject *context,
             std::function<void(QList<ResumeWorkEntry>)> loaded,
             const Core::DiskQuestionRunner &run = Core::diskQuestionsOnWork(),
             const Core::DiskPatience &patience = Core::diskPatience());
// Stores the entries sorted by folder; none removes the key.
void saveAll(const QList<ResumeWorkEntry> &entries, Core::UserDefaults &defaults);

} // namespace ResumeWork
} // namespace Terminal
