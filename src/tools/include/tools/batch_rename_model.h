#pragma once

#include "core/file_item.h"
#include "core/localized_text.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Tools {

// The methods of batch renaming, in the order the sheet offers them.
enum class BatchRenameMode
{
    Sequential,
    FindReplace,
    Regex
};

Core::TextPair batchRenameModeLabel(BatchRenameMode mode);

// The state of one batch-rename sheet: the items in the order given (which is the order
// of the numbering), the fields of every method, and the new names they give. Every
// change of a field recomputes the preview at once and announces it; nothing is
// compared with the disk before the renames run. Owned by the sheet.
class BatchRenameModel : public QObject
{
    Q_OBJECT
public:
    // `base` starts as the lookup of "File" in the interface language.
    explicit BatchRenameModel(QList<Core::FileItem> items, QObject *parent = nullptr);

    const QList<Core::FileItem> &items() const { return m_items; }
    // The names on disk, which every rule starts from (never the display names).
    const QStringList &oldNames() const { return m_oldNames; }
    const QStringList &previewNames() const { return m_preview; }

    BatchRenameMode mode() const { return m_mode; }
    QString base() const { return m_base; }
    qint64 start() const { return m_start; }
    QString find() const { return m_find; }
    QString replace() const { return m_replace; }
    QString pattern() const { return m_pattern; }
    QString replacementTemplate() const { return m_template; }

    // Switching the method keeps the fields of the others.
    void setMode(BatchRenameMode mode);
    void setBase(const QString &base);
    void setStart(qint64 start);
    void setFind(const QString &find);
    void setReplace(const QString &replace);
    void setPattern(const QString &pattern);
    void setReplacementTemplate(const QString &replacementTemplate);

    // The regular expression is typed but cannot rename: the note turns red.
    bool isRuleInvalid() const { return m_ruleInvalid; }
    // Whether "Change" is enabled.
    bool canApply() const;
    // Each item's path with its new name, every item included, in the order of items.
    QList<QPair<QString, QString>> renamePairs() const;

    // The bounds of the start number.
    static constexpr qint64 minimumStart = 0;
    static constexpr qint64 maximumStart = 9999;

Q_SIGNALS:
    void previewChanged();

private:
    // Sets a field; a change recomputes the preview and announces it once.
    template <typename T> void update(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        recompute();
    }
    void recompute();

    QList<Core::FileItem> m_items;
    QStringList m_oldNames;
    QStringList m_preview;
    BatchRenameMode m_mode = BatchRenameMode::Sequential;
    QString m_base;
    qint64 m_start = 1;
    QString m_find;
    QString m_replace;
    QString m_pattern;
    QString m_template;
    bool m_ruleInvalid = false;
};

} // namespace Tools
