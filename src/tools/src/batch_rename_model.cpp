#include "tools/batch_rename_model.h"

#include "tools/batch_rename_rules.h"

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
    m_oldNames.reserve(m_items.size());
    for (const Core::FileItem &item : m_items)
        m_oldNames.append(item.fileName());
    recompute();
}

void BatchRenameModel::setMode(BatchRenameMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    recompute();
}

void BatchRenameModel::setBase(const QString &base)
{
    if (base == m_base)
        return;
    m_base = base;
    recompute();
}

void BatchRenameModel::setStart(qint64 start)
{
    start = std::clamp(start, minimumStart, maximumStart);
    if (start == m_start)
        return;
    m_start = start;
    recompute();
}

void BatchRenameModel::setFind(const QString &find)
{
    if (find == m_find)
        return;
    m_find = find;
    recompute();
}

void BatchRenameModel::setReplace(const QString &replace)
{
    if (replace == m_replace)
        return;
    m_replace = replace;
    recompute();
}

void BatchRenameModel::setPattern(const QString &pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    recompute();
}

void BatchRenameModel::setReplacementTemplate(const QString &replacementTemplate)
{
    if (replacementTemplate == m_template)
        return;
    m_template = replacementTemplate;
    recompute();
}

bool BatchRenameModel::canApply() const
{
    switch (m_mode) {
    case BatchRenameMode::Sequential: {
        // Line ends count as text here; the rename itself trims them.
        const auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
        return !std::all_of(m_base.begin(), m_base.end(), blank);
    }
    case BatchRenameMode::FindReplace:
        return !m_find.isEmpty();
    case BatchRenameMode::Regex:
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
        m_ruleInvalid = !m_pattern.isEmpty() && !renamed;
        m_preview = renamed ? std::move(*renamed) : m_oldNames;
        break;
    }
    }
    Q_EMIT previewChanged();
}

} // namespace Tools
