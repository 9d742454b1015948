/*
 * Turns two lists of lines into a diff in three stages. symbolsOf gives each line a number, shared
 * by the two sides and equal for canonically equal texts. diffSteps turns the two number lists
 * into a script of steps, and diffLines attaches each step's text. When diffLines gets no
 * rightLine, setAddedTexts fills in the added lines afterwards. lcsDiff chains these stages and
 * gives nullopt when diffSteps does.
 */
#include "diff_lines.h"

#include <QHash>

namespace Tools {

namespace {

// Lines as small numbers, equal when their texts are canonically equal.
DiffSymbols symbolsOf(const QStringList &left, const QStringList &right)
{
    QHash<QString, int> ids;
    const auto number = [&ids](const QString &line) {
        // The key is the NFC form, so a precomposed é and an e followed by a combining accent get
        // one number.
        const QString key = line.normalized(QString::NormalizationForm_C);
        const auto found = ids.constFind(key);
        if (found != ids.cend())
            return found.value();
        // Numbers are handed out densely from 0 in first-seen order across both sides, so count
        // bounds every symbol: left [x, y] and right [y, z] give [0, 1], [1, 2] and count 3.
        const int id = int(ids.size());
        ids.insert(key, id);
        return id;
    };
    DiffSymbols symbols;
    symbols.left.reserve(size_t(left.size()));
    symbols.right.reserve(size_t(right.size()));
    for (const QString &line : left)
        symbols.left.push_back(number(line));
    for (const QString &line : right)
        symbols.right.push_back(number(line));
    symbols.count = int(ids.size());
    return symbols;
}

DiffLineKind kindOf(DiffStep step)
{
    switch (step) {
    case DiffStep::Common:
        return DiffLineKind::Common;
    case DiffStep::Added:
        return DiffLineKind::Added;
    case DiffStep::Removed:
        break;
    }
    return DiffLineKind::Removed;
}

} // namespace

QList<DiffLine> diffLines(const std::vector<DiffStep> &steps,
                          const std::function<QString(qsizetype)> &leftLine,
                          const std::function<QString(qsizetype)> &rightLine)
{
    QList<DiffLine> out;
    out.reserve(qsizetype(steps.size()));
    qsizetype i = 0;
    qsizetype j = 0;
    // i counts left lines taken by Common and Removed steps, j right lines taken by Common and
    // Added steps: [Common, Removed, Added] gives left[0], left[1], right[1].
    for (const DiffStep step : steps) {
        const qsizetype id = out.size();
        if (step == DiffStep::Added)
            out.append(DiffLine{id, DiffLineKind::Added, rightLine ? rightLine(j++) : QString()});
        else
            out.append(DiffLine{id, kindOf(step), leftLine(i++)});
        if (step == DiffStep::Common)
            ++j;
    }
    return out;
}

void setAddedTexts(QList<DiffLine> &lines, const std::function<QString(qsizetype)> &rightLine)
{
    qsizetype j = 0;
    for (DiffLine &line : lines) {
        if (line.kind == DiffLineKind::Added)
            line.text = rightLine(j);
        // j advances over exactly the steps that advance it in diffLines, so each added line gets
        // the same right-side index it would have had there.
        if (line.kind != DiffLineKind::Removed)
            ++j;
    }
}

std::optional<QList<DiffLine>> lcsDiff(const QStringList &left, const QStringList &right)
{
    const DiffSymbols symbols = symbolsOf(left, right);
    const auto steps = diffSteps(symbols.left, symbols.right, symbols.count);
    if (!steps)
        return std::nullopt;
    return diffLines(
        *steps, [&left](qsizetype i) { return left[i]; },
        [&right](qsizetype j) { return right[j]; });
}

} // namespace Tools
