/*
 * Builds a window-modal dialog that draws a ComparisonModel: a header row with a symbol, the
 * title, a count line, the "Show unchanged" box and Close, above a stack of five pages (progress,
 * message, diff lines, folder rows, no differences). Each model change signal runs modelChanged,
 * which refreshes the header and the folder rows and then picks the page from the model's content
 * kind. A language change sets the fixed texts again and then calls modelChanged, so the texts the
 * model makes follow too. However the dialog finishes, the model's cancel is called, and closing
 * deletes the sheet.
 */
#include "ui/comparison_sheet.h"

#include "core/localized_text.h"
#include "core/monospaced_font.h"
#include "core/opening.h"
#include "ui/comparison_rows.h"
#include "ui/diff_lines_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace Tools::Ui {

namespace {

// These values are the indices given to insertWidget in the constructor, and modelChanged passes
// them to setCurrentIndex. The enum order must therefore match the order in which the pages are
// inserted, or the wrong page is shown.
enum Page
{
    LoadingPage,
    MessagePage,
    LinesPage,
    FolderPage,
    NoDifferencesPage
};

// Keeps the widget's font family and changes only its size (fractional points allowed) and its
// weight.
void setPointSize(QWidget *widget, qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    widget->setFont(font);
}

// The placeholder-text role serves as the muted colour for secondary labels and symbols.
QColor secondaryColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

// A plain-text label in the secondary colour: names and messages are never markup.
QLabel *secondaryLabel(const QString &text, qreal points)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    setPointSize(label, points);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(label));
    label->setPalette(palette);
    return label;
}

// Renders the symbol in device pixels and then tags the pixmap with the same ratio, so it is laid
// out at the requested size. Example: 18 points at scale 2 gives a 36×36 image shown in an 18×18
// space. Without setDevicePixelRatio it would be drawn at twice the size.
QLabel *symbolLabel(const QString &name, const QColor &color, int points)
{
    auto *label = new QLabel;
    const qreal scale = label->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        Core::symbolImage(name, color, QSize(points, points) * scale, Core::SymbolWeight::Regular));
    pixmap.setDevicePixelRatio(scale);
    label->setPixmap(pixmap);
    return label;
}

// The stretches above and below centre the content vertically, and AlignHCenter centres it
// horizontally. The returned page becomes the content's parent.
QWidget *centred(QWidget *content)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

// A one-line label that shortens its text in the middle when it is too narrow, so
// that both names of a long title keep their ends.
class MiddleElidedLabel : public QLabel
{
public:
    explicit MiddleElidedLabel(const QString &text) : m_text(text)
    {
        setTextFormat(Qt::PlainText);
        // A minimum width of 1 lets the layout shrink the label below its text width, which is
        // what gives resizeEvent something to elide.
        setMinimumWidth(1);
        setToolTip(text);
        QLabel::setText(text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // Elides from the stored full text each time rather than from the shown text, so widening
        // the label brings the hidden characters back.
        QLabel::setText(fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
        QLabel::resizeEvent(event);
    }

private:
    QString m_text;
};

} // namespace

// m_model is set in the initializer list before makeHeader runs, because makeHeader reads the
// model's title and connects the box to the model.
ComparisonSheet::ComparisonSheet(ComparisonModel *model, QWidget *parent)
    : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("comparisonSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(model->title());
    setMinimumSize(640, 480);
    // Room for the count line beside the box and the button at first.
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    // Pages are inserted in Page order, so each insertWidget index equals the number of pages
    // already present.
    m_pages = new QStackedWidget;
    auto *progress = new QWidget;
    auto *progressLayout = new QVBoxLayout(progress);
    auto *bar = new QProgressBar;
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    progressLayout->addWidget(bar, 0, Qt::AlignHCenter);
    // Starts empty; retranslate supplies the text.
    m_comparing = secondaryLabel(QString(), 13);
    progressLayout->addWidget(m_comparing, 0, Qt::AlignHCenter);
    m_pages->insertWidget(LoadingPage, centred(progress));
    m_pages->insertWidget(MessagePage, makeMessagePage());
    m_lines = new DiffLinesView;
    m_lines->setObjectName(QStringLiteral("diffLines"));
    m_lines->setFrameShape(QFrame::NoFrame);
    QFont mono = Core::monospacedFont();
    mono.setPointSizeF(12);
    m_lines->setFont(mono);
    m_pages->insertWidget(LinesPage, m_lines);
    m_pages->insertWidget(FolderPage, makeFolderPage());
    m_identical = secondaryLabel(QString(), 13);
    m_pages->insertWidget(NoDifferencesPage, centred(m_identical));
    layout->addWidget(m_pages, 1);
    connect(model, &ComparisonModel::changed, this, &ComparisonSheet::modelChanged);
    // finished is emitted on accept, reject or done, so every way of closing the sheet cancels the
    // model's work.
    connect(this, &QDialog::finished, model, &ComparisonModel::cancel);
    // Must come last: it writes to labels and buttons made by makeHeader, makeMessagePage and
    // makeFolderPage, and the modelChanged call inside it needs m_rows and m_pages.
    retranslate();
}

void ComparisonSheet::changeEvent(QEvent *event)
{
    // Fixed texts are set again; model texts follow through the modelChanged call at the end of
    // retranslate.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void ComparisonSheet::retranslate()
{
    using Core::localizedText;
    m_comparing->setText(
        localizedText(QStringLiteral("比較しています…"), QStringLiteral("Comparing…")));
    m_identical->setText(
        localizedText(QStringLiteral("差分はありません（内容は同一です）"),
                      QStringLiteral("No differences (the contents are identical)")));
    m_showIdentical->setText(
        localizedText(QStringLiteral("同一も表示"), QStringLiteral("Show unchanged")));
    m_close->setText(localizedText(QStringLiteral("閉じる"), QStringLiteral("Close")));
    m_noRows->setText(
        localizedText(QStringLiteral("差分はありません"), QStringLiteral("No differences")));
    // The count line, the message and the rows' states are the model's texts.
    modelChanged();
}

QWidget *ComparisonSheet::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    // The application's palette carries the theme's accent as its highlight.
    row->addWidget(symbolLabel(QStringLiteral("arrow.left.arrow.right"),
                               palette().color(QPalette::Highlight), 18));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    // The title is read from the model once here; modelChanged does not update it.
    auto *title = new MiddleElidedLabel(m_model->title());
    title->setObjectName(QStringLiteral("comparisonTitle"));
    setPointSize(title, 13, QFont::DemiBold);
    titles->addWidget(title);
    // Stays empty and hidden until modelChanged decides whether the model has a count line to
    // show.
    m_summary = secondaryLabel(QString(), 11);
    m_summary->setObjectName(QStringLiteral("comparisonSummary"));
    titles->addWidget(m_summary);
    row->addLayout(titles, 1);
    row->addSpacing(8);
    m_showIdentical = new QCheckBox;
    m_showIdentical->setObjectName(QStringLiteral("showUnchanged"));
    setPointSize(m_showIdentical, 11);
    // The box only forwards its state to the model; the sheet never reads it back and redraws from
    // the model instead.
    connect(m_showIdentical, &QCheckBox::toggled, m_model, &ComparisonModel::setShowIdentical);
    row->addWidget(m_showIdentical);
    m_close = new QPushButton;
    m_close->setObjectName(QStringLiteral("closeComparison"));
    // Without this, the button would become the default when focused, and Enter would close the
    // sheet.
    m_close->setAutoDefault(false);
    // Close rejects the dialog, which emits finished and so cancels the model.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_close);
    return header;
}

QWidget *ComparisonSheet::makeMessagePage()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addWidget(symbolLabel(QStringLiteral("doc.on.doc"), secondaryColor(this), 28), 0,
                      Qt::AlignHCenter);
    m_message = secondaryLabel(QString(), 13);
    m_message->setObjectName(QStringLiteral("comparisonMessage"));
    // Centred and wrapped, so a long message breaks into lines within the page instead of widening
    // the sheet.
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    return centred(box);
}

// Returns an inner stack holding the row view and the "No differences" label. modelChanged reaches
// this stack through m_rows->parentWidget(), so m_rows must stay a direct child of it.
QWidget *ComparisonSheet::makeFolderPage()
{
    auto *stack = new QStackedWidget;
    // Parented to the sheet, so the row model lives as long as the sheet does.
    m_rowModel = new ComparisonRows(this);
    m_rows = new QTreeView;
    m_rows->setObjectName(QStringLiteral("folderRows"));
    m_rows->setModel(m_rowModel);
    m_rows->setRootIsDecorated(false);
    m_rows->setUniformRowHeights(true);
    m_rows->setHeaderHidden(true);
    m_rows->setTextElideMode(Qt::ElideMiddle);
    m_rows->setFrameShape(QFrame::NoFrame);
    // Column 0 (path) takes the spare width and column 1 (status) fits its contents; the last
    // section must not stretch as well.
    m_rows->header()->setStretchLastSection(false);
    m_rows->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_rows->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    QFont mono = Core::monospacedFont();
    mono.setPointSizeF(12);
    m_rows->setFont(mono);
    stack->addWidget(m_rows);
    m_noRows = secondaryLabel(QString(), 13);
    m_noRows->setObjectName(QStringLiteral("noFolderDifferences"));
    m_noRows->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_noRows);
    return stack;
}

void ComparisonSheet::modelChanged()
{
    // The count line shows only when the model asks for it and its text is non-empty.
    m_summary->setVisible(m_model->showsSummary() && !m_model->summaryText().isEmpty());
    m_summary->setText(m_model->summaryText());
    m_showIdentical->setVisible(m_model->showsIdenticalToggle());
    // An absent message is shown as an empty label.
    m_message->setText(m_model->message().value_or(QString()));
    const QList<FolderDiffEntry> visible = m_model->visibleEntries();
    // The folder rows are refreshed on every change, even while another page is showing, so they
    // are current when the folder page appears.
    m_rowModel->setEntries(visible);
    auto *folderStack = static_cast<QStackedWidget *>(m_rows->parentWidget());
    // An empty visible list shows the "No differences" label in place of the view, for example
    // when all entries are unchanged and the box is off.
    folderStack->setCurrentWidget(visible.isEmpty() ? static_cast<QWidget *>(m_noRows) : m_rows);
    switch (m_model->content()) {
    case ComparisonModel::Content::Loading:
        m_pages->setCurrentIndex(LoadingPage);
        break;
    case ComparisonModel::Content::Message:
        m_pages->setCurrentIndex(MessagePage);
        break;
    case ComparisonModel::Content::Lines:
        // The view is given a pointer to the rows the model holds, not a copy.
        m_lines->setRows(&m_model->textRows());
        m_pages->setCurrentIndex(LinesPage);
        break;
    case ComparisonModel::Content::Folder:
        m_pages->setCurrentIndex(FolderPage);
        break;
    case ComparisonModel::Content::NoDifferences:
        m_pages->setCurrentIndex(NoDifferencesPage);
        break;
    }
}

} // namespace Tools::Ui
