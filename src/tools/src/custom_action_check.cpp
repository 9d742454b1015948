/*
 * Decides whether a custom action's command may run on the selected paths, and words the reasons
 * it may not. secondParses finds the places where the command reads text again as code;
 * customActionRefusal refuses any command holding a Splice form outright, and otherwise refuses
 * when a file or the folder holds a character that activeCharacter says could run in one of those
 * places. customActionRefusalText turns a refusal into a localized sentence for the user, and
 * secondParseWarning gives the same advice ahead of time for the command alone, empty when nothing
 * is parsed again.
 */
#include "tools/custom_action_check.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/terminal_text.h"
#include "tools/second_parses.h"

namespace Tools {

namespace {

// A path as the sentence shows it: the file's name when the character that refused it
// is there, else the whole path; control characters (a line end would fake a line of
// its own) show as replacement characters.
QString shownPath(const QString &path, SecondParse::Kind kind)
{
    // The part after the last '/', so "/a/b/x;y" gives "x;y"; a path that ends in '/' gives an
    // empty name.
    const QString name = path.section(QLatin1Char('/'), -1);
    // When the character sits in a folder part rather than in the name, the whole path is shown so
    // the user can find it.
    QString shown = activeCharacter(name, kind) ? name : path;
    for (QChar &c : shown)
        if (Core::TerminalText::isControlCharacter(c))
            c = QChar::ReplacementCharacter;
    return Core::isolatedText(shown);
}

// The forms in the order they stand, each once, the first few.
QString formsOf(const QList<SecondParse> &parses)
{
    // Duplicates are skipped and at most three distinct forms are kept: forms A, B, A, C, D give
    // "A, B, C".
    QStringList forms;
    for (const SecondParse &parse : parses)
        if (!forms.contains(parse.form) && forms.size() < 3)
            forms.append(parse.form);
    // The separator is "、" in Japanese and ", " in English.
    return forms.join(
        Core::localizedText(QStringLiteral("、"), QStringLiteral("list-separator|, ")));
}

} // namespace

std::optional<CustomActionRefusal>
customActionRefusal(const QString &command, const QStringList &files, const QString &folder)
{
    // Splice forms are checked first and over all parses, so a splice refuses the command whatever
    // paths are selected, even none.
    const QList<SecondParse> parses = secondParses(command);
    for (const SecondParse &parse : parses)
        if (parse.kind == SecondParse::Kind::Splice)
            return CustomActionRefusal{
                CustomActionRefusal::Reason::NamesSpliced, parse.form, parse.kind, {}};
    // Parses outer, paths inner: the refusal names the first parse, in order, that some path could
    // run in; the folder is checked after every file.
    for (const SecondParse &parse : parses)
        for (const QString &path : files + QStringList{folder})
            if (activeCharacter(path, parse.kind))
                return CustomActionRefusal{CustomActionRefusal::Reason::NameWouldRun, parse.form,
                                           parse.kind, path};
    // Also reached when the command has no second parses at all.
    return std::nullopt;
}

QString customActionRefusalText(const QString &actionName, const CustomActionRefusal &refusal)
{
    using Core::localizedText;
    switch (refusal.reason) {
    // TooManyPaths never comes from customActionRefusal; the runner reports it when the start
    // fails with E2BIG, and it falls through to the sentence after the switch.
    case CustomActionRefusal::Reason::TooManyPaths:
        break;
    case CustomActionRefusal::Reason::NameWouldRun:
        return localizedText(
            QStringLiteral("「{0}」は実行されませんでした: コマンドが文字列をもう一度コードとして"
                           "読む箇所（{1}）があり、「{2}」の名前にはそこで実行されうる文字が"
                           "含まれています。名前は引数として渡してください（例: sh -c 'ls "
                           "\"$@\"' sh {files}）。"),
            QStringLiteral("“{0}” did not run: its command reads text again as code ({1}), and "
                           "the name “{2}” holds characters that could run there. Hand names "
                           "to it as arguments instead, as in sh -c 'ls \"$@\"' sh {files}."),
            actionName, refusal.form, shownPath(refusal.path, refusal.kind));
    case CustomActionRefusal::Reason::NamesSpliced:
        return localizedText(
            QStringLiteral("「{0}」は実行されませんでした: コマンドの中で {1} "
                           "がファイル名をコードの文字列に書き込み、名前が実行されるおそれが"
                           "あります。名前は引数として渡してください（例: find … -exec sh -c "
                           "'ls \"$1\"' sh {} \\;）。"),
            QStringLiteral("“{0}” did not run: in its command, {1} writes file names into text "
                           "that runs as code, where a name could run. Hand names to it as "
                           "arguments instead, as in find … -exec sh -c 'ls \"$1\"' sh {} \\;."),
            actionName, refusal.form);
    }
    // Reached for TooManyPaths, or for a reason value outside the enumerators.
    return localizedText(
        QStringLiteral("「{0}」は実行されませんでした。選択した項目が多すぎて、"
                       "一度にコマンドへ渡せません。項目を減らしてもう一度お試しください。"),
        QStringLiteral("“{0}” did not run: the selected items are too many to hand to a "
                       "command at once. Select fewer items and try again."),
        actionName);
}

QString secondParseWarning(const QString &command)
{
    const QList<SecondParse> parses = secondParses(command);
    // No text means the editor has nothing to warn about.
    if (parses.isEmpty())
        return {};
    QList<SecondParse> spliced;
    for (const SecondParse &parse : parses)
        if (parse.kind == SecondParse::Kind::Splice)
            spliced.append(parse);
    // Only spliced forms are listed here, since those block the action whatever the names;
    // otherwise all parsed-again forms are listed.
    if (!spliced.isEmpty())
        return Core::localizedText(
            QStringLiteral("{0} がファイル名をコードの文字列に書き込むため、このアクションは"
                           "実行されません。名前は引数として渡してください（例: find … -exec "
                           "sh -c 'ls \"$1\"' sh {} \\;）。"),
            QStringLiteral("{0} writes file names into text that runs as code, so this action "
                           "will not run. Hand names as arguments instead, as in find … -exec "
                           "sh -c 'ls \"$1\"' sh {} \\;."),
            formsOf(spliced));
    return Core::localizedText(
        QStringLiteral("このコマンドは文字列をもう一度コードとして読みます（{0}）。そこで実行"
                       "されうる文字を名前に含むファイルには実行されません。名前は引数として"
                       "渡してください（例: sh -c 'ls \"$@\"' sh {files}）。"),
        QStringLiteral("This command reads text again as code ({0}): it will not run on a file "
                       "whose name holds characters that could run there. Hand names as "
                       "arguments instead, as in sh -c 'ls \"$@\"' sh {files}."),
        formsOf(parses));
}

} // namespace Tools
