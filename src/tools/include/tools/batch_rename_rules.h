#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The three rules of batch renaming, as pure functions of the names on disk. Every rule
// changes only the stem: the extension stays as it is, and a rule whose result for a
// name is empty keeps that name's old stem.
namespace Tools::BatchRename {

struct NameParts
{
    QString stem;
    QString extension; // without its "."; empty when the name has none
};

// The extension is the text after the last ".", unless that "." begins the name
// (".profile" has none) or ends it ("name." has none, and its stem keeps the "."), so no
// character of a name is ever lost.
NameParts split(const QString &fileName);
// The stem, then "." and the extension when there is one.
QString join(const QString &stem, const QString &extension);

// `base`, one space and start + i for the item at position i, then the extension.
QStringList numberedNames(const QStringList &names, const QString &base, qint64 start);

// Every occurrence of `find` in each stem, left to right and without overlaps, replaced by
// `replace`. Case counts, and a precomposed letter matches its decomposed form. An empty
// `find` changes nothing.
QStringList findReplaceNames(const QStringList &names, const QString &find, const QString &replace);

// Every match in each whole stem (as stored, not normalised) replaced by a replacement
// template, the pattern in ICU syntax compiled without options. In the template "$0" is
// the whole match and "$1", "$2", ... the groups, the digits read as the engine reads
// them (the first always, each further one while the number is a group of the pattern:
// with one group "$10" is group 1 and a "0"); a group the pattern lacks or that took no
// part in the match gives no text. "\" takes the next character literally; a "$" before
// anything but a digit, and a "\" at the very end, are text. A name on which the pattern
// backtracks without end keeps its name. None when the pattern is empty or does not
// compile, or when it backtracks so long over the names together that it would hold the
// window (a few such names' worth).
std::optional<QStringList> regexNames(const QStringList &names, const QString &pattern,
                                      const QString &replacementTemplate);

} // namespace Tools::BatchRename
