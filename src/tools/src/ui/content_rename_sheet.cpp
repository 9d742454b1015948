/*
 * Builds the rename-and-file dialog, which owns a ContentRenameModel over the given targets. A
 * progress page is shown while the model reads; when reading finishes, a review page replaces it
 * with a root row, a scrolling list of proposal rows, issue lines and buttons. Showing the sheet
 * starts the model, and every way of closing it stops the model. Model signals drive all redraws:
 * per-proposal changes refresh one row, while resets refresh every row's destinations. Fixed texts
 * are registered through translate, so a language change can apply them again.
 */
#include "ui/content_rename_sheet.h"

#include "ui/content_rename_row.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/opening.h"

#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace Tools::Ui {
namespace {

const QColor attentionOrange(255, 149, 0);
// The sheet is fixed at this size; long paths and names are elided or wrapped rather than allowed
// to widen it.
constexpr QSize sheetSize(820, 560);
// Rows built per turn of the event loop: a few milliseconds' work.
constexpr int rowsPerTurn = 12;

QLabel *textLabel(const QString &text, int pointSize, QWidget *parent, bool secondary = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Returns an empty string when the dialog is cancelled or nothing is selected; chooseRoot treats
// empty as "keep the current root".
QString chooseWithDialog(QWidget *parent, const QString &start)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(start);
    dialog.setLabelText(QFileDialog::Accept,
                        Core::localizedText(QStringLiteral(u"選択"), QStringLiteral("Choose")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// The issue labels are Japanese in every language; a translation table may still name
// them in its language.
QString issueLabelText(const QString &label)
{
    // The same label is passed as both texts, so it is shown unchanged unless a translation table
    // has an entry for it.
    return Core::localizedText(label, label);
}

} // namespace

// The model is parented to the sheet and dies with it. If no chooser is given, the file dialog
// above is used.
ContentRenameSheet::ContentRenameSheet(QStringList targets, ContentRenameModel::Services services,
                                       QWidget *parent, FolderChooser chooseFolder)
    : QDialog(parent),
      m_model(new ContentRenameModel(std::move(targets), std::move(services), this)),
      m_chooseFolder(chooseFolder ? std::move(chooseFolder) : FolderChooser(&chooseWithDialog))
{
    setObjectName(QStringLiteral("contentRenameSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    translate([this](const QString &text) { setWindowTitle(text); },
              {u"中身から名前を付け直して振り分ける", u"Rename and File from Contents"});
    setFixedSize(sheetSize);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader());
    stack->addWidget(divider(this));
    m_pages = new QStackedWidget(this);
    // Page 0 is progress and page 1 is review; showProposals and retranslate rely on these
    // indices.
    m_pages->addWidget(makeProgress());
    m_pages->addWidget(makeReview());
    stack->addWidget(m_pages, 1);

    connect(m_model, &ContentRenameModel::progressChanged, this, &ContentRenameSheet::showProgress);
    connect(m_model, &ContentRenameModel::readingFinished, this,
            &ContentRenameSheet::showProposals);
    connect(m_model, &ContentRenameModel::issuesChanged, this, &ContentRenameSheet::showIssues);
    // Rows are built in batches, so a change to a proposal whose row does not exist yet is skipped
    // here. That row reads the proposal when it is built.
    connect(m_model, &ContentRenameModel::proposalChanged, this, [this](int index) {
        if (index < m_rowWidgets.size())
            m_rowWidgets[index]->refresh();
        showSummary();
    });
    // After a reset, each built row refills its destinations, which also refreshes the rest of the
    // row.
    connect(m_model, &ContentRenameModel::proposalsReset, this, [this] {
        for (RenameProposalRow *row : std::as_const(m_rowWidgets))
            row->refreshDestinations();
        showSummary();
    });
    connect(m_model, &ContentRenameModel::rootChanged, this, &ContentRenameSheet::showRoot);
    // Shows "0 of N" before reading starts in showEvent.
    showProgress();
}

// Applies the text now and keeps the setter with its pair, so retranslate can apply it again in a
// new language.
void ContentRenameSheet::translate(std::function<void(const QString &)> set, Core::TextPair text)
{
    set(text.text());
    m_retranslations.append([set = std::move(set), text] { set(text.text()); });
}

void ContentRenameSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void ContentRenameSheet::retranslate()
{
    for (const auto &set : std::as_const(m_retranslations))
        set();
    // Progress text is always updated. The root, issues and summary are refreshed only once the
    // review page is showing; rows handle their own language change.
    showProgress();
    if (m_pages->currentIndex() == 1) {
        showRoot();
        showIssues();
        showSummary();
    }
}

QWidget *ContentRenameSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    auto *symbol = new QLabel(header);
    symbol->setPixmap(QPixmap::fromImage(
        Core::symbolImage(QStringLiteral("text.viewfinder"), palette().color(QPalette::Highlight),
                          QSize(20, 20), Core::SymbolWeight::Semibold)));
    row->addWidget(symbol);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    QLabel *title = textLabel(QString(), 12, header);
    translate([title](const QString &text) { title->setText(text); },
              {u"中身から名前を付け直して振り分ける", u"Rename and File from Contents"});
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    lines->addWidget(title);
    QLabel *explanation = textLabel(QString(), 9, header, true);
    translate([explanation](const QString &text) { explanation->setText(text); },
              {u"日付は文書の中の日付、無ければファイルの作成日を使います。置き場所は"
               u"既存のフォルダから選びます。",
               u"Uses the date found in the document, or the file's creation date if there is "
               u"none. Destinations are chosen from your existing folders."});
    explanation->setWordWrap(true);
    lines->addWidget(explanation);
    row->addLayout(lines, 1);
    return header;
}

QWidget *ContentRenameSheet::makeProgress()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(12);
    column->addStretch(1);
    m_progressBar = new QProgressBar(page);
    m_progressBar->setFixedWidth(260);
    m_progressBar->setTextVisible(false);
    column->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    m_progressText = textLabel({}, 9, page, true);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    column->addWidget(m_progressText, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget *ContentRenameSheet::makeRootRow()
{
    auto *rootRow = new QWidget(this);
    auto *row = new QHBoxLayout(rootRow);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    // Static label registered for retranslation; the path beside it is filled by showRoot.
    QLabel *rootTitle = textLabel(QString(), 9, rootRow, true);
    translate([rootTitle](const QString &text) { rootTitle->setText(text); },
              {u"移動先の基準", u"Destination root"});
    row->addWidget(rootTitle);
    m_rootPath = textLabel({}, 9, rootRow);
    m_rootPath->setObjectName(QStringLiteral("rootPath"));
    m_rootPath->setMinimumWidth(1);
    // An ignored horizontal size policy stops a long path from pushing the row wider than the
    // fixed sheet; showRoot also elides the text.
    m_rootPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_rootPath, 1);
    m_candidateCount = textLabel({}, 8, rootRow, true);
    row->addWidget(m_candidateCount);
    auto *change = new QPushButton(rootRow);
    translate([change](const QString &text) { change->setText(text); }, {u"変更…", u"Change…"});
    change->setObjectName(QStringLiteral("changeRoot"));
    change->setAutoDefault(false);
    connect(change, &QPushButton::clicked, this, &ContentRenameSheet::chooseRoot);
    row->addWidget(change);
    return rootRow;
}

QWidget *ContentRenameSheet::makeReview()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeRootRow());
    column->addWidget(divider(page));
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("contentRenameList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeping the scroll bar always visible stops the rows from changing width when the list grows
    // past the view.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The trailing stretch keeps the rows at the top. addRows inserts each row before it, at
    // count() − 1.
    m_rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(divider(page));

    auto *bottom = new QWidget(page);
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(16, 12, 16, 12);
    bottomColumn->setSpacing(8);
    m_recognitionMissing = textLabel(QString(), 9, bottom, true);
    translate([label = m_recognitionMissing](const QString &text) { label->setText(text); },
              {u"文字認識がインストールされていないため、画像とスキャンは読めませんでした。",
               u"Text recognition is not installed, so pictures and scans were not read."});
    m_recognitionMissing->setObjectName(QStringLiteral("recognitionMissing"));
    m_recognitionMissing->setWordWrap(true);
    // Stays hidden until showProposals learns whether text recognition was missing.
    m_recognitionMissing->hide();
    bottomColumn->addWidget(m_recognitionMissing);
    m_findings = new QWidget(bottom);
    m_findings->setObjectName(QStringLiteral("findings"));
    auto *findingLines = new QVBoxLayout(m_findings);
    findingLines->setContentsMargins(0, 0, 0, 0);
    bottomColumn->addWidget(m_findings);
    bottomColumn->addWidget(makeFooter());
    column->addWidget(bottom);
    return page;
}

QWidget *ContentRenameSheet::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_summary = textLabel({}, 9, footer, true);
    m_summary->setObjectName(QStringLiteral("summary"));
    row->addWidget(m_summary);
    row->addStretch(1);
    // Every footer button is created without auto-default, so only Rename, made default below,
    // answers Enter.
    const auto addButton = [&](const QString &name, const Core::TextPair &label) {
        auto *button = new QPushButton(footer);
        translate([button](const QString &text) { button->setText(text); }, label);
        button->setObjectName(name);
        button->setAutoDefault(false);
        row->addWidget(button);
        return button;
    };
    connect(
        addButton(QStringLiteral("selectAll"), Core::TextPair{u"すべて選ぶ", u"button|Select All"}),
        &QPushButton::clicked, this, [this] { m_model->setAllEnabled(true); });
    connect(
        addButton(QStringLiteral("deselectAll"), Core::TextPair{u"すべて外す", u"Deselect All"}),
        &QPushButton::clicked, this, [this] { m_model->setAllEnabled(false); });
    connect(addButton(QStringLiteral("cancel"), Core::TextPair{u"キャンセル", u"Cancel"}),
            &QPushButton::clicked, this, &QDialog::reject);
    m_renameButton = addButton(QStringLiteral("rename"), Core::TextPair{u"実行", u"Rename"});
    m_renameButton->setDefault(true);
    connect(m_renameButton, &QPushButton::clicked, this, &ContentRenameSheet::applyProposals);
    return footer;
}

void ContentRenameSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The model starts reading only once the sheet is on screen.
    m_model->start();
}

void ContentRenameSheet::done(int result)
{
    // A sheet that is gone reads nothing more: the file being read is given up too.
    m_model->stop();
    QDialog::done(result);
}

void ContentRenameSheet::showProgress()
{
    const int total = int(m_model->targets().size());
    // The maximum is at least 1, because a range of 0 to 0 would turn the bar into a busy
    // indicator when there are no targets.
    m_progressBar->setRange(0, std::max(total, 1));
    m_progressBar->setValue(m_model->progress());
    m_progressText->setText(Core::localizedText(QStringLiteral(u"中身を読んでいます（{0} / {1}）"),
                                                QStringLiteral("Reading contents ({0} of {1})"),
                                                m_model->progress(), total));
}

void ContentRenameSheet::showProposals()
{
    // Shows whether text recognition was missing, then switches to the review page before any row
    // exists. Rows then arrive in batches.
    m_recognitionMissing->setVisible(m_model->isRecognitionMissing());
    showRoot();
    showIssues();
    showSummary();
    m_pages->setCurrentIndex(1);
    addRows(0);
}

// A long list is built a few rows per turn of the event loop, so that the sheet keeps
// answering while it grows; rows not yet built show their proposals once they are.
void ContentRenameSheet::addRows(int from)
{
    // Example: 30 proposals are built as 0–11, 12–23 and 24–29, over three turns of the event
    // loop.
    const int end = std::min(from + rowsPerTurn, int(m_model->proposals().size()));
    for (int i = from; i < end; ++i) {
        auto *row = new RenameProposalRow(*m_model, i, m_rows->parentWidget());
        m_rowWidgets.append(row);
        // Each row is followed by its divider, both placed before the trailing stretch.
        m_rows->insertWidget(m_rows->count() - 1, row);
        m_rows->insertWidget(m_rows->count() - 1, divider(m_rows->parentWidget()));
    }
    if (end < m_model->proposals().size())
        QTimer::singleShot(0, this, [this, end] { addRows(end); });
}

void ContentRenameSheet::showRoot()
{
    // The end of a long path names the folder itself: the start is what gives way.
    m_rootPath->setText(Core::isolatedPath(
        m_rootPath->fontMetrics().elidedText(m_model->root(), Qt::ElideLeft, 420)));
    // The tooltip carries the whole, unshortened path.
    m_rootPath->setToolTip(Core::plainToolTip(Core::isolatedPath(m_model->root())));
    m_candidateCount->setText(
        Core::localizedCount(QStringLiteral(u"候補 {0} フォルダ"), QStringLiteral("{0} folder"),
                             QStringLiteral("{0} folders"), m_model->candidates().size()));
}

void ContentRenameSheet::showIssues()
{
    QLayout *lines = m_findings->layout();
    // Removes the previous issue lines, deleting both each line widget and its layout item, before
    // building them again from the model.
    while (QLayoutItem *item = lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // QMap keeps the labels in the order of their code units, which for these labels is
    // the order of their scalars.
    const ProposalIssues &issues = m_model->issues();
    for (auto it = issues.cbegin(); it != issues.cend(); ++it) {
        auto *line = new QWidget(m_findings);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *symbol = new QLabel(line);
        symbol->setPixmap(QPixmap::fromImage(Core::symbolImage(
            QStringLiteral("exclamationmark.triangle.fill"), attentionOrange, QSize(12, 12))));
        row->addWidget(symbol, 0, Qt::AlignTop);
        // Each line reads "label: value、value", with the values joined by the ideographic comma
        // U+3001.
        QLabel *text = textLabel(issueLabelText(it.key()) + QStringLiteral(": ") +
                                     it.value().join(QChar(u'\u3001')),
                                 9, line);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: rgb(255, 149, 0);"));
        row->addWidget(text, 1);
        lines->addWidget(line);
    }
    // The issue area is hidden when there are no issues.
    m_findings->setVisible(!issues.isEmpty());
    // Rename is enabled only while the model says the proposals can be applied; showSummary keeps
    // the same rule.
    m_renameButton->setEnabled(m_model->canApply());
}

void ContentRenameSheet::showSummary()
{
    // Example: 5 enabled proposals, 2 of them moving, out of 8 gives "Applying to 5 files (2
    // moved, 8 total)".
    m_summary->setText(
        Core::localizedCount(QStringLiteral(u"{0} 件を実行します（うち移動 {1} 件・全 {2} 件）"),
                             QStringLiteral("Applying to {0} file ({1} moved, {2} total)"),
                             QStringLiteral("Applying to {0} files ({1} moved, {2} total)"),
                             m_model->actionableProposals().size(), m_model->movedCount(),
                             int(m_model->proposals().size())));
    m_renameButton->setEnabled(m_model->canApply());
}

void ContentRenameSheet::chooseRoot()
{
    // An empty answer means the choice was cancelled, and the root is left unchanged.
    const QString chosen = m_chooseFolder(this, m_model->root());
    if (!chosen.isEmpty())
        m_model->setRoot(chosen);
}

void ContentRenameSheet::applyProposals()
{
    // The sheet closes only when the model reports Applied; otherwise it stays open with the
    // proposals as they are.
    if (m_model->apply() == ContentRenameModel::ApplyOutcome::Applied)
        accept();
}

} // namespace Tools::Ui
