/*
 * Holds the batch rename sheet's state: the picked items, their names as they were, the chosen
 * mode with each mode's inputs, and the preview of new names. Each setter hands its field and the
 * new value to update. The constructor fills the old names and calls recompute, which rebuilds the
 * preview from the old names with the current mode's rule and emits previewChanged. canApply and
 * renamePairs read that state, so what is applied is the preview last computed.
 */
#include "tools/batch_rename_model.h"

#include "tools/batch_rename_rules.h"

#include "rename_unicode.h"

#include <algorithm>

namespace Tools {

Core::TextPair batchRenameModeLabel(BatchRenameMode mode)
{
    switch (mode) {
    case BatchRenameMode::Sequential:
        return {u"連番", u"Numbering"};
    case BatchRenameMode::FindReplace:
        return {u"検索して置換", u"Find and Replace"};
    case BatchRenameMode::Regex:
        return {u"正規表現", u"Regular Expression"};
    }
    return {u"", u""};
}

BatchRenameModel::BatchRenameModel(QList<Core::FileItem> items, QObject *parent)
    : QObject(parent), m_items(std::move(items)),
      m_base(Core::localizedText(QStringLiteral("ファイル"), QStringLiteral("File")))
{
    // The old names are taken once, in item order, so index i of the names, the preview and the
    // items always refers to the same file.
    m_oldNames.reserve(m_items.size());
    for (const Core::FileItem &item : m_items)
        m_oldNames.append(item.fileName());
    recompute();
}

void BatchRenameModel::setMode(BatchRenameMode mode)
{
    update(m_mode, mode);
}

void BatchRenameModel::setBase(const QString &base)
{
    update(m_base, base);
}

void BatchRenameModel::setStart(qint64 start)
{
    // The start is clamped to [minimumStart, maximumStart] before it is stored, so a number past
    // either bound becomes that bound.
    update(m_start, std::clamp(start, minimumStart, maximumStart));
}

void BatchRenameModel::setFind(const QString &find)
{
    update(m_find, find);
}

void BatchRenameModel::setReplace(const QString &replace)
{
    update(m_replace, replace);
}

void BatchRenameModel::setPattern(const QString &pattern)
{
    update(m_pattern, pattern);
}

void BatchRenameModel::setReplacementTemplate(const QString &replacementTemplate)
{
    update(m_template, replacementTemplate);
}

bool BatchRenameModel::canApply() const
{
    switch (m_mode) {
    case BatchRenameMode::Sequential:
        // Line ends count as text here; the rename itself trims them.
        return !RenameUnicode::isAllBlank(m_base);
    case BatchRenameMode::FindReplace:
        return !m_find.isEmpty();
    case BatchRenameMode::Regex:
        // A pattern that is set but failed, because it did not compile or its list spent its step
        // budget, leaves m_ruleInvalid set by recompute, which blocks applying.
        return !m_pattern.isEmpty() && !m_ruleInvalid;
    }
    return false;
}

QList<QPair<QString, QString>> BatchRenameModel::renamePairs() const
{
    QList<QPair<QString, QString>> pairs;
    pairs.reserve(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        pairs.append({m_items[i].path(), m_preview.value(i)});
    return pairs;
}

void BatchRenameModel::recompute()
{
    // The flag is cleared first, since only the regular-expression mode sets it again.
    m_ruleInvalid = false;
    switch (m_mode) {
    case BatchRenameMode::Sequential:
        m_preview = BatchRename::numberedNames(m_oldNames, m_base, m_start);
        break;
    case BatchRenameMode::FindReplace:
        m_preview = BatchRename::findReplaceNames(m_oldNames, m_find, m_replace);
        break;
    case BatchRenameMode::Regex: {
        auto renamed = BatchRename::regexNames(m_oldNames, m_pattern, m_template);
        // regexNames gives none both for an empty pattern and for one it cannot use, but only the
        // second counts as invalid; either way the preview falls back to the unchanged old names.
        m_ruleInvalid = !m_pattern.isEmpty() && !renamed;
        m_preview = renamed ? std::move(*renamed) : m_oldNames;
        break;
    }
    }
    Q_EMIT previewChanged();
}

} // namespace Tools
