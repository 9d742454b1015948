/*
 * Builds a fixed-width modal sheet that owns a BatchRenameModel, edits it through one group of
 * fields per mode, and mirrors it in a BatchRenamePreview table. Each field calls a model setter
 * as the user types. The model's previewChanged signal drives refresh, which enables Change and
 * colours the note, while the preview model repaints its own column. Picking a method sets the
 * model's mode and swaps which field group is visible. retranslate sets every text on construction
 * and on each language change; apply reads the pairs, closes the sheet and emits them.
 */
#include "batch_rename_sheet.h"

#include "batch_rename_preview.h"
#include "core/localized_text.h"
#include "core/monospaced_font.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tools::Ui {

namespace {

// m_fields is filled in this order and showFields indexes it by std::size_t(mode), so the enum's
// values must match positions 0, 1 and 2 here.
constexpr BatchRenameMode modes[] = {BatchRenameMode::Sequential, BatchRenameMode::FindReplace,
                                     BatchRenameMode::Regex};

QLabel *arrowLabel(QWidget *parent)
{
    auto *arrow = new QLabel(QStringLiteral("→"), parent);
    arrow->setForegroundRole(QPalette::PlaceholderText);
    return arrow;
}

QHBoxLayout *row(QWidget *widget)
{
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

// m_model is the first member, so it is built from items before any widget and the builders can
// read its mode, base and start.
BatchRenameSheet::BatchRenameSheet(QList<Core::FileItem> items, QWidget *parent)
    : QDialog(parent), m_model(std::move(items))
{
    setObjectName(QStringLiteral("batchRenameSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    m_title = new QLabel(this);
    QFont headline = m_title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.2);
    m_title->setFont(headline);
    layout->addWidget(m_title);
    layout->addWidget(buildMethodPicker());

    // Only the chosen method's fields are in the layout, so the sheet is as tall as they
    // are and no taller.
    m_fields = {buildSequentialFields(), buildFindReplaceFields(), buildRegexFields()};
    for (QWidget *fields : m_fields)
        layout->addWidget(fields);
    // Needs m_fields and the first field of every mode already set, which the three builders above
    // have just done.
    showFields(m_model.mode());

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    m_previewTitle = new QLabel(this);
    m_previewTitle->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_previewTitle);

    // The preview keeps a reference to m_model; both belong to this sheet, so the model outlives
    // the table model.
    m_preview = new BatchRenamePreview(m_model, this);
    m_previewView = new QTableView(this);
    m_previewView->setObjectName(QStringLiteral("batchRenamePreview"));
    m_previewView->setModel(m_preview);
    m_previewView->setFixedHeight(180);
    m_previewView->setShowGrid(false);
    m_previewView->setSelectionMode(QAbstractItemView::NoSelection);
    m_previewView->setFocusPolicy(Qt::NoFocus);
    m_previewView->setWordWrap(false);
    m_previewView->setTextElideMode(Qt::ElideMiddle);
    m_previewView->verticalHeader()->hide();
    m_previewView->horizontalHeader()->hide();
    // Fixed row heights and column widths: nothing is measured per row, so the preview
    // of thousands of names opens and follows every keystroke at once.
    m_previewView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 4 pixels of padding.
    m_previewView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView *columns = m_previewView->horizontalHeader();
    columns->setSectionResizeMode(BatchRenamePreview::OldName, QHeaderView::Stretch);
    columns->setSectionResizeMode(BatchRenamePreview::Arrow, QHeaderView::Fixed);
    columns->setSectionResizeMode(BatchRenamePreview::NewName, QHeaderView::Stretch);
    // The arrow column is exactly as wide as the arrow glyph plus 12 pixels, while the two name
    // columns share the rest.
    columns->resizeSection(BatchRenamePreview::Arrow, fontMetrics().horizontalAdvance(u'→') + 12);
    layout->addWidget(m_previewView);

    auto *buttons = new QWidget(this);
    auto *buttonRow = row(buttons);
    buttonRow->addStretch();
    m_cancel = new QPushButton(buttons);
    m_cancel->setObjectName(QStringLiteral("batchRenameCancel"));
    // Cancel never becomes the default when it has focus, so Return keeps going to Change.
    m_cancel->setAutoDefault(false);
    m_change = new QPushButton(buttons);
    m_change->setObjectName(QStringLiteral("batchRenameChange"));
    m_change->setDefault(true);
    buttonRow->addWidget(m_cancel);
    buttonRow->addWidget(m_change);
    layout->addWidget(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_change, &QPushButton::clicked, this, &BatchRenameSheet::apply);

    // The sheet only updates its button and note here; the preview table has its own connection to
    // the same signal.
    connect(&m_model, &BatchRenameModel::previewChanged, this, &BatchRenameSheet::refresh);
    // Texts come first, then the button state and note colour for the starting rule.
    retranslate();
    refresh();
}

QWidget *BatchRenameSheet::buildMethodPicker()
{
    auto *picker = new QWidget(this);
    auto *layout = row(picker);
    layout->setSpacing(0);
    m_methods = new QButtonGroup(this);
    for (const BatchRenameMode mode : modes) {
        auto *button = new QToolButton(picker);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Only the button for the model's current mode starts checked.
        button->setChecked(mode == m_model.mode());
        // The button id is int(mode), so idClicked hands the mode straight back.
        m_methods->addButton(button, int(mode));
        layout->addWidget(button);
    }
    connect(m_methods, &QButtonGroup::idClicked, this, [this](int id) {
        // The model takes the new mode before the fields are swapped and focused.
        m_model.setMode(BatchRenameMode(id));
        showFields(BatchRenameMode(id));
    });
    return picker;
}

// Builds a line edit that writes to the model through the given setter.
QLineEdit *BatchRenameSheet::addField(const QString &objectName, const QString &text,
                                      void (BatchRenameModel::*set)(const QString &))
{
    auto *field = new QLineEdit(text, this);
    field->setObjectName(objectName);
    field->setClearButtonEnabled(false);
    // textEdited fires only for user edits, so setting a field's text in code, as with its initial
    // text, never calls the setter.
    connect(field, &QLineEdit::textEdited, &m_model, set);
    return field;
}

QWidget *BatchRenameSheet::buildSequentialFields()
{
    auto *fields = new QWidget(this);
    auto *layout = row(fields);
    // The base field starts from the model's base; the find, replace, pattern and template fields
    // start empty.
    m_base =
        addField(QStringLiteral("batchRenameBase"), m_model.base(), &BatchRenameModel::setBase);
    m_start = new QSpinBox(fields);
    m_start->setObjectName(QStringLiteral("batchRenameStart"));
    // The spin box keeps every value inside the model's own start range.
    m_start->setRange(int(BatchRenameModel::minimumStart), int(BatchRenameModel::maximumStart));
    // The value is set before the connection below, so the starting value is not written back to
    // the model.
    m_start->setValue(int(m_model.start()));
    connect(m_start, &QSpinBox::valueChanged, &m_model,
            [this](int value) { m_model.setStart(value); });
    layout->addWidget(m_base, 1);
    layout->addWidget(m_start);
    return fields;
}

QWidget *BatchRenameSheet::buildFindReplaceFields()
{
    auto *fields = new QWidget(this);
    auto *layout = row(fields);
    m_find = addField(QStringLiteral("batchRenameFind"), {}, &BatchRenameModel::setFind);
    m_replace = addField(QStringLiteral("batchRenameReplace"), {}, &BatchRenameModel::setReplace);
    layout->addWidget(m_find, 1);
    layout->addWidget(arrowLabel(fields));
    layout->addWidget(m_replace, 1);
    return fields;
}

QWidget *BatchRenameSheet::buildRegexFields()
{
    auto *fields = new QWidget(this);
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *inputs = new QWidget(fields);
    auto *layout = row(inputs);
    m_pattern = addField(QStringLiteral("batchRenamePattern"), {}, &BatchRenameModel::setPattern);
    m_template = addField(QStringLiteral("batchRenameTemplate"), {},
                          &BatchRenameModel::setReplacementTemplate);
    // Both regex fields are monospaced, so the characters of a pattern line up.
    for (QLineEdit *field : {m_pattern, m_template})
        field->setFont(Core::monospacedFont());
    layout->addWidget(m_pattern, 1);
    layout->addWidget(arrowLabel(inputs));
    layout->addWidget(m_template, 1);
    column->addWidget(inputs);
    m_note = new QLabel(fields);
    m_note->setObjectName(QStringLiteral("batchRenameNote"));
    m_note->setWordWrap(true);
    QFont caption = m_note->font();
    // The note is drawn as a caption, at 0.85 of the base size.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_note->setFont(caption);
    column->addWidget(m_note);
    return fields;
}

void BatchRenameSheet::showFields(BatchRenameMode mode)
{
    // Exactly one group stays visible, the one for this mode.
    for (QWidget *fields : m_fields)
        fields->setVisible(fields == m_fields[std::size_t(mode)]);
    QLineEdit *first[] = {m_base, m_find, m_pattern};
    // Focus moves to the first field of the chosen mode, and adjustSize then fits the height to it
    // while the width stays fixed at 460.
    first[std::size_t(mode)]->setFocus();
    adjustSize();
}

void BatchRenameSheet::changeEvent(QEvent *event)
{
    // A language change sets every text again before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void BatchRenameSheet::retranslate()
{
    using Core::localizedText;
    // The item count picks the singular or plural English title and fills the {0} slot.
    const qsizetype count = m_model.items().size();
    m_title->setText(Core::localizedCount(QStringLiteral("{0}個の項目の名前を変更"),
                                          QStringLiteral("Rename {0} Item"),
                                          QStringLiteral("Rename {0} Items"), count));
    setWindowTitle(m_title->text());
    for (const BatchRenameMode mode : modes)
        m_methods->button(int(mode))->setText(batchRenameModeLabel(mode).text());
    m_base->setPlaceholderText(localizedText(QStringLiteral("名前"), QStringLiteral("Name")));
    const QString start =
        localizedText(QStringLiteral("開始番号: {0}"), QStringLiteral("Start at: {0}"));
    // The number's slot splits the text around the spin box value: "Start at: {0}" gives the
    // prefix "Start at: " and an empty suffix, and slot + 3 skips the three characters of "{0}".
    // Without a slot the whole text becomes the prefix.
    const qsizetype slot = start.indexOf(QStringLiteral("{0}"));
    m_start->setPrefix(slot < 0 ? start : start.left(slot));
    m_start->setSuffix(slot < 0 ? QString() : start.mid(slot + 3));
    m_find->setPlaceholderText(localizedText(QStringLiteral("検索"), QStringLiteral("Search")));
    m_replace->setPlaceholderText(localizedText(QStringLiteral("置換"), QStringLiteral("Replace")));
    m_pattern->setPlaceholderText(localizedText(QStringLiteral("パターン（例: (\\d+)）"),
                                                QStringLiteral("Pattern (for example (\\d+))")));
    m_template->setPlaceholderText(localizedText(QStringLiteral("置換（例: 第$1回）"),
                                                 QStringLiteral("Replacement (e.g. No. $1)")));
    m_note->setText(localizedText(
        QStringLiteral(
            "拡張子を除いた名前に適用します。丸カッコで捕まえた部分は $1 $2 … で使えます。"),
        QStringLiteral("Applies to the name without its extension. Captured groups are "
                       "available as $1, $2, and so on.")));
    m_previewTitle->setText(localizedText(QStringLiteral("プレビュー"), QStringLiteral("Preview")));
    m_cancel->setText(localizedText(QStringLiteral("キャンセル"), QStringLiteral("Cancel")));
    m_change->setText(localizedText(QStringLiteral("変更"), QStringLiteral("Change")));
}

void BatchRenameSheet::refresh()
{
    m_change->setEnabled(m_model.canApply());
    QPalette palette = m_note->palette();
    // The note turns red while the model reports an invalid rule and otherwise uses the
    // placeholder colour. It is coloured in every mode, though only the regex group shows it.
    palette.setColor(QPalette::WindowText, m_model.isRuleInvalid()
                                               ? QColor(Qt::red)
                                               : this->palette().color(QPalette::PlaceholderText));
    m_note->setPalette(palette);
}

void BatchRenameSheet::apply()
{
    // Nothing is renamed while the model says the rule cannot be applied.
    if (!m_model.canApply())
        return;
    // The pairs are read into a local before accept, so the emitted list does not depend on the
    // sheet after it closes.
    const QList<QPair<QString, QString>> pairs = m_model.renamePairs();
    accept();
    // Emitted after accept, so receivers see the sheet already closed.
    Q_EMIT applyRequested(pairs);
}

} // namespace Tools::Ui
