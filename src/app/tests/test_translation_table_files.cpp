#include "core/plural_rules.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// One compiled pattern per text and options: the checks ask the same few hundred
// patterns millions of times over the tables, and compiling each time was most of the
// test's time.
const QRegularExpression &
pattern(const QString &text,
        QRegularExpression::PatternOptions options = QRegularExpression::CaseInsensitiveOption)
{
    static QHash<QPair<QString, int>, QRegularExpression> compiled;
    const QPair<QString, int> key{text, int(options)};
    auto found = compiled.find(key);
    if (found == compiled.end())
        found = compiled.insert(key, QRegularExpression(text, options));
    return *found;
}

// The folder of the tables in the source tree, which is what gets bundled.
QString tablesFolder()
{
    return qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/resources/localizations");
}

// A file decoded as a JSON object whose values are all strings or, for a counted text,
// objects of strings, or the reason it is not.
struct ReadTable
{
    QJsonObject entries;
    QString error;
};

ReadTable readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot be read")};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {{}, QStringLiteral("is not valid JSON: ") + parseError.errorString()};
    if (!document.isObject())
        return {{}, QStringLiteral("is not a JSON object")};
    const QJsonObject entries = document.object();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject forms = it.value().toObject();
        if (!it.value().isString() &&
            (!it.value().isObject() ||
             !std::all_of(forms.begin(), forms.end(),
                          [](const QJsonValue &form) { return form.isString(); })))
            return {{}, QStringLiteral("has a value that is not a string at \"%1\"").arg(it.key())};
    }
    return {entries, {}};
}

// The placeholders "{0}", "{1}", ... of a text and the command tokens such as "{files}",
// sorted, each as often as it occurs: all are kept as they are in a translation.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\{[0-9A-Za-z_]+\\}"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    found.sort();
    return found;
}

// What is wrong with one translation of a key; empty when nothing. `form` names the
// plural form of a counted text.
QStringList translationFaults(const QString &key, const QString &value, const QString &form = {})
{
    const QString what = form.isEmpty() ? QStringLiteral("\"%1\"").arg(key)
                                        : QStringLiteral("\"%1\" (%2)").arg(key, form);
    if (value.trimmed().isEmpty())
        return {what + QStringLiteral(" has an empty translation")};
    if (placeholders(value) != placeholders(key))
        return {what + QStringLiteral(" has the placeholders %1 instead of %2")
                           .arg(placeholders(value).join(u' '), placeholders(key).join(u' '))};
    return {};
}

// Whether a whole word of an English text is the glossary's term, also in its plural.
bool hasTerm(const QString &english, const QString &term)
{
    return pattern(u"\\b"_qs + QRegularExpression::escape(term) + u"s?\\b"_qs)
        .match(english)
        .hasMatch();
}

// Whether the glossary's word and the English term share their root ("Fil" and "File",
// "terminale" and "Terminal"): the English word inside a translation is then no fault.
bool sharesRoot(const QString &word, const QString &term)
{
    return word.startsWith(term, Qt::CaseInsensitive) || term.startsWith(word, Qt::CaseInsensitive);
}

// The English word of a term, in any inflection ("folderu"), used in a translation
// outside the program's tokens ("{files}").
bool usesEnglishTerm(QString value, const QString &term)
{
    static const QRegularExpression tokens(u"\\{[^}]*\\}"_qs);
    value.remove(tokens);
    return pattern(u"(?<!\\w)"_qs + QRegularExpression::escape(term),
                   QRegularExpression::CaseInsensitiveOption |
                       QRegularExpression::UseUnicodePropertiesOption)
        .match(value)
        .hasMatch();
}

// Keys in which a glossary term has another meaning than the glossary's: "Expand" there
// unfolds a list, it does not unpack an archive; the pointer, the focus or the terminal
// moves, not an item; a copy of the program, not of a file; a tag is taken off an item,
// a download or a pinned entry undone, a line of a change or a device gone.
bool termHasAnotherMeaning(const QString &key, const QString &term)
{
    static const QHash<QString, QStringList> keys = {
        {u"Expand"_qs, {u"Expand/Collapse Recent Files"_qs}},
        {u"Move"_qs,
         {u"Switch to Latin input when moving to the terminal"_qs,
          u"Moves the file list to {0}, where the terminal is"_qs,
          u"Move the terminal to the file list's folder ({0})"_qs,
          u"Move focus to the pane under the pointer"_qs, u"Move Out of Parent"_qs}},
        {u"Remove"_qs,
         {u"Remove Tag"_qs, u"Remove Download (Keep in Cloud)"_qs, u"Remove from Pinned"_qs,
          u"{0} added, {1} removed"_qs, u"Device Removed"_qs}},
        {u"Copy"_qs, {u"{0} copy{1}"_qs}},
        {u"Archive"_qs, {u"Archive.zip"_qs}}};
    static const QHash<QString, QStringList> beginnings = {
        {u"Move"_qs, {u"Moving the pointer between"_qs}}, {u"Copy"_qs, {u"This copy of {0}"_qs}}};
    // Moving to the Trash has the Trash's own phrase in many languages ("mettre à la
    // corbeille"), which the Trash's word checks.
    static const QRegularExpression toTheTrash(u"\\bmov\\w*\\b[^.]*\\bto (the )?trash\\b"_qs,
                                               QRegularExpression::CaseInsensitiveOption);
    if (term == u"Move" && toTheTrash.match(key).hasMatch())
        return true;
    const QStringList starts = beginnings.value(term);
    return keys.value(term).contains(key) ||
           std::any_of(starts.cbegin(), starts.cend(),
                       [&](const QString &start) { return key.startsWith(start); });
}

// The English forms of the terms whose word is checked inside sentences too: the file
// operations and what they act on, where another word names another operation ("delete"
// for "remove"). The other terms have too many everyday meanings ("open", "file") for a
// test by words.
const QHash<QString, QStringList> &inflectedTerms()
{
    static const QHash<QString, QStringList> terms = {
        {u"Move"_qs, {u"move"_qs, u"moves"_qs, u"moved"_qs, u"moving"_qs}},
        {u"Copy"_qs, {u"copy"_qs, u"copies"_qs, u"copied"_qs, u"copying"_qs}},
        {u"Paste"_qs, {u"paste"_qs, u"pastes"_qs, u"pasted"_qs, u"pasting"_qs}},
        {u"Delete"_qs, {u"delete"_qs, u"deletes"_qs, u"deleted"_qs, u"deleting"_qs}},
        {u"Remove"_qs, {u"remove"_qs, u"removes"_qs, u"removed"_qs, u"removing"_qs}},
        {u"Rename"_qs, {u"rename"_qs, u"renames"_qs, u"renamed"_qs, u"renaming"_qs}},
        {u"Trash"_qs, {u"trash"_qs}},
        {u"Folder"_qs, {u"folder"_qs, u"folders"_qs}},
        {u"Archive"_qs, {u"archive"_qs, u"archives"_qs, u"archived"_qs}},
        {u"Compress"_qs, {u"compress"_qs, u"compressed"_qs, u"compressing"_qs}},
        {u"Expand"_qs, {u"expand"_qs, u"expanded"_qs, u"expanding"_qs}}};
    return terms;
}

// Whether the key (without its context before a bar) holds the term in one of its
// English forms, as a whole word.
bool hasInflectedTerm(const QString &key, const QString &term)
{
    const QString text = key.section(u'|', -1);
    const QStringList forms = inflectedTerms().value(term);
    return std::any_of(forms.cbegin(), forms.cend(), [&](const QString &form) {
        return pattern(u"\\b"_qs + form + u"\\b"_qs).match(text).hasMatch();
    });
}

// Whether a translation uses the glossary's word: its root (the word less its last three
// letters, at least four kept; a word of ideographs or Hangul whole), or one of the
// inflected forms the language's entry of _inflections.json gives for the term.
bool usesGlossaryWord(const QString &value, const QString &word, const QJsonArray &inflected)
{
    const QString lower = value.toLower();
    const QString root = word.toLower();
    const bool ideographs =
        std::any_of(root.cbegin(), root.cend(), [](QChar c) { return c.unicode() >= 0x2E80; });
    if (lower.contains(ideographs || root.size() <= 4
                           ? root
                           : root.left(std::max<qsizetype>(4, root.size() - 3))))
        return true;
    return std::any_of(inflected.begin(), inflected.end(), [&](const QJsonValue &form) {
        return lower.contains(form.toString().toLower());
    });
}

// Where a sentence that holds a term uses another word for it than the glossary's, for
// the terms of inflectedTerms.
QStringList wordFaults(const QString &key, const QString &value, const QJsonObject &glossary,
                       const QJsonObject &inflections)
{
    QStringList faults;
    for (auto term = glossary.begin(); term != glossary.end(); ++term) {
        const QString word = term.value().toString();
        if (!inflectedTerms().contains(term.key()) ||
            word.compare(term.key(), Qt::CaseInsensitive) == 0 ||
            !hasInflectedTerm(key, term.key()) || termHasAnotherMeaning(key, term.key()))
            continue;
        if (!usesGlossaryWord(value, word, inflections.value(term.key()).toArray()))
            faults.append(QStringLiteral("\"%1\" does not say the glossary's \"%2\" for \"%3\" "
                                         "(or add its inflected form to _inflections.json)")
                              .arg(value, word, term.key()));
    }
    return faults;
}

// What is wrong with one translation measured against the language's glossary (English
// term to the language's word): a text that is a term is the glossary's word, a text
// holding a term the language has its own word for is not left in English, and does not
// use the English word for the term either.
QStringList glossaryFaults(const QString &key, const QString &value, const QJsonObject &glossary)
{
    QStringList faults;
    for (auto term = glossary.begin(); term != glossary.end(); ++term) {
        const QString word = term.value().toString();
        const bool ownWord = word.compare(term.key(), Qt::CaseInsensitive) != 0;
        if (key.compare(term.key(), Qt::CaseInsensitive) == 0 &&
            value.compare(word, Qt::CaseInsensitive) != 0) {
            faults.append(QStringLiteral("\"%1\" is \"%2\" instead of the glossary's \"%3\"")
                              .arg(key, value, word));
        } else if (ownWord && value == key && hasTerm(key, term.key())) {
            faults.append(QStringLiteral("\"%1\" is left in English although \"%2\" is \"%3\"")
                              .arg(key, term.key(), word));
        } else if (ownWord && !sharesRoot(word, term.key()) && hasTerm(key, term.key()) &&
                   !termHasAnotherMeaning(key, term.key()) && usesEnglishTerm(value, term.key())) {
            faults.append(QStringLiteral("\"%1\" says \"%2\" where the glossary's word is \"%3\"")
                              .arg(key, term.key(), word));
        }
    }
    return faults;
}

// The quotation marks each language writes where the English text has “ ”: a
// translation uses no other (the English curly quotes are wrong in most of them). The
// apostrophe ’ is never counted, nor the plain " that some languages use. A language
// missing here checks nothing.
const QHash<QString, QString> &languageQuotes()
{
    static const QHash<QString, QString> quotes{
        {u"ar"_qs, u"«»"_qs}, {u"he"_qs, QString()},   {u"cs"_qs, u"„“"_qs},
        {u"de"_qs, u"„“"_qs}, {u"sk"_qs, u"„“"_qs},    {u"da"_qs, u"»«"_qs},
        {u"el"_qs, u"«»"_qs}, {u"es"_qs, u"«»"_qs},    {u"fr"_qs, u"«»"_qs},
        {u"it"_qs, u"«»"_qs}, {u"nb"_qs, u"«»"_qs},    {u"pt"_qs, u"«»"_qs},
        {u"ru"_qs, u"«»"_qs}, {u"uk"_qs, u"«»"_qs},    {u"fi"_qs, u"”"_qs},
        {u"sv"_qs, u"”"_qs},  {u"hi"_qs, u"“”"_qs},    {u"id"_qs, u"“”"_qs},
        {u"ms"_qs, u"“”"_qs}, {u"pt-BR"_qs, u"“”"_qs}, {u"th"_qs, u"“”"_qs},
        {u"tr"_qs, u"“”"_qs}, {u"vi"_qs, u"“”"_qs},    {u"zh-Hans"_qs, u"“”"_qs},
        {u"hu"_qs, u"„”"_qs}, {u"pl"_qs, u"„”"_qs},    {u"ro"_qs, u"„”"_qs},
        {u"ko"_qs, u"‘"_qs},  {u"nl"_qs, u"‘"_qs},     {u"zh-Hant"_qs, u"「」"_qs}};
    return quotes;
}

// What is wrong with the quotation marks of one translation.
QStringList quoteFaults(const QString &language, const QString &key, const QString &value)
{
    static const QString quoteMarks = u"“”„«»‹›「」『』‘‚"_qs;
    const auto own = languageQuotes().find(language);
    if (own == languageQuotes().end())
        return {};
    for (const QChar c : value) {
        if (quoteMarks.contains(c) && !own->contains(c))
            return {
                QStringLiteral("\"%1\" quotes with %2, which is not this language's").arg(key, c)};
    }
    return {};
}

// Words that name one thing only, in the languages whose "one" form is also taken by
// 21, 31, 101, ...: a "one" form written with them ("in another folder", "see it")
// reads wrong for those counts.
const QHash<QString, QStringList> &singularWords()
{
    static const QHash<QString, QStringList> words{
        {u"ru"_qs,
         {u"другой"_qs, u"другом"_qs, u"другую"_qs, u"другого"_qs, u"него"_qs, u"его"_qs, u"её"_qs,
          u"неё"_qs, u"ней"_qs, u"нём"_qs, u"этот"_qs, u"эту"_qs, u"этого"_qs}},
        {u"uk"_qs,
         {u"іншій"_qs, u"іншому"_qs, u"іншу"_qs, u"іншого"_qs, u"інший"_qs, u"інша"_qs, u"нього"_qs,
          u"його"_qs, u"її"_qs, u"ньому"_qs, u"цей"_qs, u"цю"_qs, u"цього"_qs}}};
    return words;
}

// What is wrong with the "one" form of a counted text in a language whose "one" form
// also holds numbers other than 1.
QStringList oneFormFaults(const QString &language, const QString &key, const QString &one)
{
    if (Core::PluralRules(language).category(21) != u"one"_qs)
        return {};
    const auto words = singularWords().find(language);
    if (words == singularWords().end())
        return {key + u": this language's \"one\" form also holds 21, 31, ...; name its "_qs
                      u"words for one thing only"_qs};
    for (const QString &word : *words) {
        if (pattern(u"(?<!\\w)"_qs + word + u"(?!\\w)"_qs,
                    QRegularExpression::CaseInsensitiveOption |
                        QRegularExpression::UseUnicodePropertiesOption)
                .match(one)
                .hasMatch())
            return {QStringLiteral("\"%1\" (one) says \"%2\", which reads wrong for 21, 31, ...")
                        .arg(key, word)};
    }
    return {};
}

// What is wrong with one table measured against the source texts and the language's
// glossary, for a language with the given plural forms; empty when nothing. A counted
// text (an object of English forms in the source) is translated as an object with
// exactly the language's forms.
QStringList tableFaults(const QString &language, const QJsonObject &table,
                        const QJsonObject &source, const QJsonObject &glossary = {},
                        const QJsonObject &inflections = {})
{
    const QStringList pluralForms = Core::PluralRules(language).categories();
    QStringList faults;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString key = it.key();
        if (!source.contains(key)) {
            faults.append(QStringLiteral("\"%1\" is not a text of the program").arg(key));
            continue;
        }
        const bool counted = source.value(key).isObject();
        if (counted != it.value().isObject()) {
            faults.append(counted ? QStringLiteral("\"%1\" carries a count: give its forms %2")
                                        .arg(key, pluralForms.join(u' '))
                                  : QStringLiteral("\"%1\" has no count: give one text").arg(key));
            continue;
        }
        if (!counted) {
            const QString value = it.value().toString();
            QStringList wrong = translationFaults(key, value);
            if (wrong.isEmpty())
                wrong = glossaryFaults(key, value, glossary);
            faults.append(wrong.isEmpty() ? wordFaults(key, value, glossary, inflections) : wrong);
            faults.append(quoteFaults(language, key, value));
            continue;
        }
        const QJsonObject forms = it.value().toObject();
        QStringList given = forms.keys();
        QStringList wanted = pluralForms;
        given.sort();
        wanted.sort();
        if (given != wanted)
            faults.append(QStringLiteral("\"%1\" has the forms %2 instead of %3")
                              .arg(key, given.join(u' '), wanted.join(u' ')));
        for (auto form = forms.begin(); form != forms.end(); ++form) {
            const QStringList wrong = translationFaults(key, form.value().toString(), form.key());
            faults.append(wrong.isEmpty()
                              ? wordFaults(key, form.value().toString(), glossary, inflections)
                              : wrong);
            faults.append(quoteFaults(language, key, form.value().toString()));
        }
        if (forms.contains(u"one"_qs))
            faults.append(oneFormFaults(language, key, forms.value(u"one"_qs).toString()));
    }
    return faults;
}

// The keys that stand for more than one Japanese text, from the pairs collected out of
// the code: each such key needs a context of its own per meaning.
QStringList keysWithTwoMeanings(const QJsonObject &pairs)
{
    QStringList faults;
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        const QJsonArray japanese = it.value().toArray();
        if (japanese.size() > 1) {
            QStringList texts;
            for (const QJsonValue &text : japanese)
                texts.append(text.toString());
            faults.append(QStringLiteral("\"%1\" stands for %2")
                              .arg(it.key(), texts.join(QStringLiteral(" and "))));
        }
    }
    return faults;
}

} // namespace

class TestTranslationTableFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void faultsOfATable_data();
    void faultsOfATable();
    void everyTableMatchesTheSourceTexts();
    void everyKeyHasOneMeaning();
};

void TestTranslationTableFiles::faultsOfATable_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // JSON
    QTest::addColumn<QString>("fault");

    const QString de = u"de"_qs;
    QTest::newRow("good") << de << u"Copy {0} Items"_qs << u"\"{0} Elemente kopieren\""_qs
                          << QString();
    QTest::newRow("order of placeholders may change")
        << de << u"Move {0} to {1}"_qs << u"\"Nach {1}: {0} verschieben\""_qs << QString();
    QTest::newRow("unknown key") << de << u"Nonexistent"_qs << u"\"x\""_qs << u"not a text"_qs;
    QTest::newRow("empty") << de << u"Copy"_qs << u"\"\""_qs << u"empty translation"_qs;
    QTest::newRow("blank") << de << u"Copy"_qs << u"\"  \""_qs << u"empty translation"_qs;
    QTest::newRow("placeholder lost")
        << de << u"Copy {0} Items"_qs << u"\"Elemente kopieren\""_qs << u"placeholders"_qs;
    QTest::newRow("placeholder added")
        << de << u"Copy"_qs << u"\"{0} kopieren\""_qs << u"placeholders"_qs;
    QTest::newRow("placeholder renumbered")
        << de << u"Copy {0} Items"_qs << u"\"{1} Elemente kopieren\""_qs << u"placeholders"_qs;
    QTest::newRow("command token translated")
        << de << u"Use {files}"_qs << u"\"{Dateien} verwenden\""_qs << u"placeholders"_qs;
    QTest::newRow("placeholder doubled")
        << de << u"Copy {0} Items"_qs << u"\"{0} {0} kopieren\""_qs << u"placeholders"_qs;

    QTest::newRow("counted, German forms")
        << de << u"{0} items"_qs << uR"({"one": "{0} Objekt", "other": "{0} Objekte"})"_qs
        << QString();
    QTest::newRow("counted, Russian forms")
        << u"ru"_qs << u"{0} items"_qs
        << uR"({"one": "{0} объект", "few": "{0} объекта", "many": "{0} объектов",
                "other": "{0} объекта"})"_qs
        << QString();
    QTest::newRow("counted, one form only")
        << u"zh-Hans"_qs << u"{0} items"_qs << uR"({"other": "{0} 个项目"})"_qs << QString();
    QTest::newRow("counted text as one string")
        << de << u"{0} items"_qs << u"\"{0} Objekte\""_qs << u"carries a count"_qs;
    QTest::newRow("plain text as forms")
        << de << u"Copy"_qs << uR"({"one": "Kopieren", "other": "Kopieren"})"_qs
        << u"has no count"_qs;
    QTest::newRow("a form the language needs is missing")
        << u"ru"_qs << u"{0} items"_qs
        << uR"({"one": "{0} объект", "few": "{0} объекта", "other": "{0} объекта"})"_qs
        << u"forms"_qs;
    QTest::newRow("a form the language lacks")
        << de << u"{0} items"_qs
        << uR"({"one": "{0} Objekt", "few": "{0} Objekte", "other": "{0} Objekte"})"_qs
        << u"forms"_qs;
    QTest::newRow("a form loses the count")
        << de << u"{0} items"_qs << uR"({"one": "ein Objekt", "other": "{0} Objekte"})"_qs
        << u"(one) has the placeholders"_qs;
    QTest::newRow("an empty form")
        << de << u"{0} items"_qs << uR"({"one": "{0} Objekt", "other": ""})"_qs
        << u"(other) has an empty translation"_qs;

    QTest::newRow("term left in English")
        << de << u"Empty Trash"_qs << u"\"Empty Trash\""_qs << u"left in English"_qs;
    QTest::newRow("plural of a term left in English")
        << de << u"Close Tabs"_qs << u"\"Close Tabs\""_qs << u"left in English"_qs;
    QTest::newRow("same as English without a glossary term")
        << de << u"Video"_qs << u"\"Video\""_qs << QString();
    QTest::newRow("a term the language shares with English")
        << de << u"Open Terminal"_qs << u"\"Terminal öffnen\""_qs << QString();
    QTest::newRow("shared term left as it is")
        << de << u"Terminal"_qs << u"\"Terminal\""_qs << QString();
    QTest::newRow("a term inside another word is no term")
        << de << u"Trashcan"_qs << u"\"Trashcan\""_qs << QString();
    QTest::newRow("the glossary's word in another case")
        << de << u"Copy"_qs << u"\"kopieren\""_qs << QString();
    QTest::newRow("a term's own text differs from the glossary")
        << de << u"Copy"_qs << u"\"Duplizieren\""_qs << u"instead of the glossary"_qs;
    QTest::newRow("the English word of a term, inflected")
        << de << u"Close Tabs"_qs << u"\"Tabs schließen\""_qs << u"glossary's word"_qs;
    QTest::newRow("another word for a term inside a sentence")
        << de << u"Could not move “{0}”: {1}."_qs
        << u"\"„{0}“ konnte nicht bewegt werden: {1}.\""_qs
        << u"glossary's \"Verschieben\" for \"Move\""_qs;
    QTest::newRow("the glossary's word inflected as the language's entry allows")
        << de << u"Could not move “{0}”: {1}."_qs
        << u"\"„{0}“ konnte nicht verschoben werden: {1}.\""_qs << QString();
    QTest::newRow("a counted form with another word for a term")
        << de << u"Could not move {0} items."_qs
        << uR"({"one": "Nicht verschobene Objekte: {0}", "other": "Nicht bewegte Objekte: {0}"})"_qs
        << u"glossary's \"Verschieben\""_qs;
    QTest::newRow("a term in another meaning keeps its own word")
        << de << u"Move focus to the pane under the pointer"_qs
        << u"\"Fokus auf den Bereich unter dem Mauszeiger legen\""_qs << QString();
    QTest::newRow("moving to the Trash is the Trash's phrase")
        << de << u"Move to Trash"_qs << u"\"In den Papierkorb legen\""_qs << QString();
    QTest::newRow("the English word inside a token is no word")
        << de << u"Use {files}"_qs << u"\"{files} verwenden\""_qs << QString();

    QTest::newRow("the language's quotes")
        << de << u"Open “{0}”"_qs << u"\"„{0}“ öffnen\""_qs << QString();
    QTest::newRow("English quotes in German")
        << de << u"Open “{0}”"_qs << u"\"“{0}” öffnen\""_qs << u"not this language's"_qs;
    QTest::newRow("English quotes in Arabic")
        << u"ar"_qs << u"Open “{0}”"_qs << u"\"فتح “{0}”\""_qs << u"not this language's"_qs;
    QTest::newRow("Arabic quotes")
        << u"ar"_qs << u"Open “{0}”"_qs << u"\"فتح «{0}»\""_qs << QString();
    QTest::newRow("Hebrew writes plain quotes")
        << u"he"_qs << u"Open “{0}”"_qs << u"\"פתיחת \\\"{0}\\\"\""_qs << QString();
    QTest::newRow("a counted form with English quotes")
        << u"ru"_qs << u"{0} items"_qs
        << uR"({"one": "{0} “объект”", "few": "{0} объекта", "many": "{0} объектов",
                "other": "{0} объекта"})"_qs
        << u"not this language's"_qs;

    QTest::newRow("a Russian one form that says one thing only")
        << u"ru"_qs << u"{0} items"_qs
        << uR"({"one": "{0} объект в другой папке", "few": "{0} объекта в других папках",
                "many": "{0} объектов в других папках", "other": "{0} объекта в других папках"})"_qs
        << u"reads wrong for 21"_qs;
    QTest::newRow("a Ukrainian one form that points at it")
        << u"uk"_qs << u"{0} items"_qs
        << uR"({"one": "{0} об’єкт; відкрийте його", "few": "{0} об’єкти; відкрийте їх",
                "many": "{0} об’єктів; відкрийте їх", "other": "{0} об’єкта; відкрийте їх"})"_qs
        << u"reads wrong for 21"_qs;
    QTest::newRow("a Polish one form is for 1 alone")
        << u"pl"_qs << u"{0} items"_qs
        << uR"({"one": "{0} obiekt w innym katalogu", "few": "{0} obiekty", "many": "{0} obiektów",
                "other": "{0} obiektu"})"_qs
        << QString();
}

void TestTranslationTableFiles::faultsOfATable()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, fault);
    const QJsonObject source{{u"Copy"_qs, u""_qs},
                             {u"Copy {0} Items"_qs, u""_qs},
                             {u"Move {0} to {1}"_qs, u""_qs},
                             {u"Use {files}"_qs, u""_qs},
                             {u"Empty Trash"_qs, u""_qs},
                             {u"Close Tabs"_qs, u""_qs},
                             {u"Video"_qs, u""_qs},
                             {u"Open Terminal"_qs, u""_qs},
                             {u"Terminal"_qs, u""_qs},
                             {u"Trashcan"_qs, u""_qs},
                             {u"Open “{0}”"_qs, u""_qs},
                             {u"Could not move “{0}”: {1}."_qs, u""_qs},
                             {u"Could not move {0} items."_qs,
                              QJsonObject{{u"one"_qs, u"Could not move {0} item."_qs},
                                          {u"other"_qs, u"Could not move {0} items."_qs}}},
                             {u"Move focus to the pane under the pointer"_qs, u""_qs},
                             {u"Move to Trash"_qs, u""_qs},
                             {u"{0} items"_qs, QJsonObject{{u"one"_qs, u"{0} item"_qs},
                                                           {u"other"_qs, u"{0} items"_qs}}}};
    const QJsonDocument parsed = QJsonDocument::fromJson((u"{\"v\": "_qs + value + u'}').toUtf8());
    QVERIFY(parsed.isObject());
    const QJsonObject glossary{{u"Copy"_qs, u"Kopieren"_qs},
                               {u"Trash"_qs, u"Papierkorb"_qs},
                               {u"Tab"_qs, u"Reiter"_qs},
                               {u"Terminal"_qs, u"Terminal"_qs},
                               {u"Move"_qs, u"Verschieben"_qs}};
    const QJsonObject inflections{{u"Move"_qs, QJsonArray{u"verschob"_qs}}};
    const QStringList faults = tableFaults(
        language, QJsonObject{{key, parsed.object().value(u"v")}}, source, glossary, inflections);
    if (fault.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    } else {
        QCOMPARE(faults.size(), 1);
        QVERIFY2(faults.first().contains(fault), qPrintable(faults.first()));
    }
}

// Every "<code>.json" beside "_source.json" is checked, whichever exist; none is fine. Files
// whose names begin with "_" are no tables. Each table is read against its language's
// glossary, which names every language's word for the terms the tables repeat.
void TestTranslationTableFiles::everyTableMatchesTheSourceTexts()
{
    const QDir folder(tablesFolder());
    const ReadTable source = readTable(folder.filePath(QStringLiteral("_source.json")));
    QVERIFY2(source.error.isEmpty(), qPrintable(u"_source.json "_qs + source.error));
    QVERIFY(!source.entries.isEmpty());

    QFile glossaryFile(folder.filePath(QStringLiteral("_glossary.json")));
    QVERIFY2(glossaryFile.open(QIODevice::ReadOnly), "_glossary.json cannot be read");
    const QJsonObject glossaries = QJsonDocument::fromJson(glossaryFile.readAll()).object();
    QVERIFY2(!glossaries.isEmpty(), "_glossary.json is not an object of languages");

    QFile inflectionsFile(folder.filePath(QStringLiteral("_inflections.json")));
    QVERIFY2(inflectionsFile.open(QIODevice::ReadOnly), "_inflections.json cannot be read");
    const QJsonObject inflections = QJsonDocument::fromJson(inflectionsFile.readAll()).object();

    QStringList faults;
    QStringList terms;
    for (auto it = glossaries.begin(); it != glossaries.end(); ++it)
        terms += it.value().toObject().keys();
    terms.removeDuplicates();
    for (auto it = glossaries.begin(); it != glossaries.end(); ++it) {
        const QJsonObject glossary = it.value().toObject();
        for (const QString &term : std::as_const(terms)) {
            if (glossary.value(term).toString().trimmed().isEmpty())
                faults.append(u"_glossary.json: "_qs + it.key() + u" has no word for \""_qs + term +
                              u'"');
        }
    }

    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        if (name.startsWith(u'_'))
            continue;
        const ReadTable table = readTable(folder.filePath(name));
        if (!table.error.isEmpty()) {
            faults.append(name + u' ' + table.error);
            continue;
        }
        const QString code = name.chopped(int(qstrlen(".json")));
        if (!glossaries.contains(code))
            faults.append(name + u": the glossary has no words for this language"_qs);
        const QJsonObject glossary = glossaries.value(code).toObject();
        for (const QString &fault : tableFaults(code, table.entries, source.entries, glossary,
                                                inflections.value(code).toObject()))
            faults.append(name + u": " + fault);
        qInfo("%s: %lld of %lld texts (%lld %%)", qPrintable(name), qlonglong(table.entries.size()),
              qlonglong(source.entries.size()),
              qlonglong(table.entries.size() * 100 / source.entries.size()));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// No English key is written with two Japanese texts: each meaning has its own key, so a
// translation can fit every place the key is shown.
void TestTranslationTableFiles::everyKeyHasOneMeaning()
{
    const QJsonObject twoMeanings{
        {u"Finished"_qs, QJsonArray{u"処理が終わったとき"_qs, u"処理が終わりました"_qs}},
        {u"Open"_qs, QJsonArray{u"開く"_qs}}};
    QCOMPARE(keysWithTwoMeanings(twoMeanings).size(), 1);

    QFile file(QDir(tablesFolder()).filePath(QStringLiteral("_pairs.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject pairs = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY(!pairs.isEmpty());
    const QStringList faults = keysWithTwoMeanings(pairs);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

VEL_TEST_MAIN_CORE(TestTranslationTableFiles)
#include "test_translation_table_files.moc"
