/*
 * Builds the widget for one rename proposal, bound to a model and a fixed index into its
 * proposals. Edits to the switch, the new name and the destination go to the model at once.
 * refresh redraws the row from the model, and refreshDestinations refills the destination list
 * from the model's candidates before refreshing. A proposal that needs attention is disabled,
 * tinted orange and badged "Can't read". One whose date did not come from its content gets a "File
 * date" badge with an explaining tooltip.
 */
#include "ui/content_rename_row.h"

#include "core/isolated_text.h"
#include "tools/content_rename_model.h"

#include "core/localized_text.h"
#include "core/opening.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace Tools::Ui {
namespace {

const QColor attentionOrange(255, 149, 0);

// Every row shows the same few symbols: each is drawn once.
QPixmap symbolPixmap(const QString &symbol, int size, const QColor &color)
{
    static QHash<QString, QPixmap> drawn;
    const QString key = symbol + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') +
                        QString::number(color.rgba());
    auto found = drawn.find(key);
    if (found == drawn.end())
        found = drawn.insert(
            key, QPixmap::fromImage(Core::symbolImage(symbol, color, QSize(size, size))));
    return *found;
}

QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, size, color));
    return label;
}

QLabel *plainLabel(QWidget *parent, int pointSize)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

QColor secondaryColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

} // namespace

RenameProposalRow::RenameProposalRow(ContentRenameModel &model, int index, QWidget *parent)
    : QFrame(parent), m_model(model), m_index(index)
{
    setObjectName(QStringLiteral("renameProposalRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    m_enabled = new QCheckBox(this);
    m_enabled->setObjectName(QStringLiteral("enabled"));
    row->addWidget(m_enabled, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    row->addLayout(column, 1);
    // A small muted line above the editable name.
    m_currentName = plainLabel(this, 9);
    m_currentName->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_currentName);

    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    nameLine->addWidget(
        symbolLabel(QStringLiteral("arrow.turn.down.right"), 10, secondaryColor(this), this));
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("newName"));
    nameLine->addWidget(m_newName, 1);
    // Hidden unless the proposal needs attention; refresh decides.
    m_badgeSymbol =
        symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 11, attentionOrange, this);
    nameLine->addWidget(m_badgeSymbol);
    m_badge = plainLabel(this, 8);
    m_badge->setObjectName(QStringLiteral("badge"));
    nameLine->addWidget(m_badge);
    column->addLayout(nameLine);

    auto *destinationLine = new QHBoxLayout;
    destinationLine->setSpacing(6);
    // Left empty here; refresh sets an outline or filled folder depending on the destination.
    m_folderSymbol = new QLabel(this);
    destinationLine->addWidget(m_folderSymbol);
    m_destination = new QComboBox(this);
    m_destination->setObjectName(QStringLiteral("destination"));
    m_destination->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    destinationLine->addWidget(m_destination);
    destinationLine->addStretch(1);
    column->addLayout(destinationLine);

    // Each slot uses the m_index fixed at construction, so edits always go to the same position in
    // the model's proposals.
    connect(m_enabled, &QCheckBox::toggled, this,
            [this](bool on) { m_model.setEnabled(m_index, on); });
    // textEdited fires only on user typing, not on setText, so refresh writing the model's name
    // back does not feed into the model again.
    connect(m_newName, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model.setNewName(m_index, text); });
    // activated fires only on a user choice. The item data holds the relative path, which is empty
    // for "Don't move".
    connect(m_destination, &QComboBox::activated, this, [this](int item) {
        m_model.setDestination(m_index, m_destination->itemData(item).toString());
    });
    // refreshDestinations ends with refresh, so this also fills every other part of the row.
    refreshDestinations();
}

void RenameProposalRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refreshDestinations();
    QFrame::changeEvent(event);
}

void RenameProposalRow::refreshDestinations()
{
    // Signals are blocked while the list is emptied and refilled.
    const QSignalBlocker blocker(m_destination);
    m_destination->clear();
    m_destination->addItem(Core::localizedText(QStringLiteral(u"移動しない（その場に残す）"),
                                               QStringLiteral("Don't move (leave in place)")),
                           QString());
    // The separator takes index 1, so the candidates start at index 2.
    m_destination->insertSeparator(1);
    for (const FolderCandidate &candidate : m_model.candidates())
        m_destination->addItem(candidate.relativePath, candidate.relativePath);
    refresh();
}

void RenameProposalRow::refresh()
{
    // m_index must be within the model's proposals; at() does not tolerate an out-of-range index.
    const RenameProposal &proposal = m_model.proposals().at(m_index);
    const bool editable = !proposal.needsAttention;
    {
        // Blocked so that showing the model's value does not send it straight back through
        // setEnabled.
        const QSignalBlocker blocker(m_enabled);
        m_enabled->setChecked(proposal.enabled);
    }
    m_enabled->setEnabled(editable);
    m_currentName->setText(Core::shownName(proposal.currentName()));
    // The text being typed is already the model's: setting it again would move the cursor.
    if (m_newName->text() != proposal.newName)
        m_newName->setText(proposal.newName);
    m_newName->setEnabled(editable);
    // findData gives -1 when the destination is not among the items. Clamping to 0 then shows
    // "Don't move"; the model itself is not changed.
    m_destination->setCurrentIndex(std::max(0, m_destination->findData(proposal.destination)));
    m_destination->setEnabled(editable);
    // Outline folder when the file stays in place, filled folder when it has a destination.
    m_folderSymbol->setPixmap(symbolPixmap(
        proposal.destination.isEmpty() ? QStringLiteral("folder") : QStringLiteral("folder.fill"),
        12, secondaryColor(this)));

    // The background is painted only for attention rows, so only they show the tint.
    setAutoFillBackground(proposal.needsAttention);
    if (proposal.needsAttention) {
        QPalette shaded = palette();
        QColor tint = attentionOrange;
        // The same orange as the badge, at 10% opacity.
        tint.setAlphaF(0.1f);
        shaded.setColor(QPalette::Window, tint);
        setPalette(shaded);
        m_badge->setText(
            Core::localizedText(QStringLiteral(u"読めません"), QStringLiteral("Can't read")));
        m_badge->setStyleSheet(QStringLiteral("color: rgb(255, 149, 0);"));
        // Clears any tooltip left from an earlier "File date" state.
        m_badge->setToolTip({});
        m_badge->show();
        m_badgeSymbol->show();
    } else if (!proposal.dateFromContent) {
        m_badge->setText(
            Core::localizedText(QStringLiteral(u"ファイルの作成日"), QStringLiteral("File date")));
        m_badge->setStyleSheet(QStringLiteral(
            "padding: 2px 6px; border-radius: 8px; background: rgba(128, 128, 128, 38);"));
        m_badge->setToolTip(Core::localizedText(
            QStringLiteral(u"文書の中に日付が無かったので、ファイルの作成日を使いました"),
            QStringLiteral("No date was found in the document, so the file's creation date was "
                           "used.")));
        m_badge->show();
        m_badgeSymbol->hide();
    } else {
        m_badge->hide();
        m_badgeSymbol->hide();
    }
}

} // namespace Tools::Ui
