#include "ui/column_view.h"

#include "browser/file_browser_view.h"
#include "core/byte_count.h"
#include "core/localized_text.h"
#include "ui/column_list.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace Browser::Ui {

namespace {

QFrame *verticalDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel *factLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// The preview column: a large icon, the name, kind, size and date, and Open.
QWidget *makePreview(FileBrowserView &view, const Core::FileItem &item)
{
    auto *preview = new QWidget;
    preview->setObjectName(QStringLiteral("columnPreview"));
    preview->setFixedWidth(ColumnList::columnWidth);
    auto *layout = new QVBoxLayout(preview);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(
        QApplication::style()
            ->standardIcon(item.isDirectory() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon)
            .pixmap(128, 128));
    layout->addWidget(icon);
    auto *name = new QLabel(item.name());
    name->setObjectName(QStringLiteral("columnPreviewName"));
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::Medium);
    name->setFont(nameFont);
    layout->addWidget(name);
    const auto size = item.size();
    auto *facts = new QVBoxLayout;
    facts->setSpacing(2);
    facts->addWidget(factLabel(item.kindText()));
    facts->addWidget(factLabel(item.isDirectory() || !size ? QStringLiteral("--")
                                                           : Core::formatByteCount(*size)));
    facts->addWidget(factLabel(item.modifiedText()));
    layout->addLayout(facts);
    auto *open =
        new QPushButton(Core::localizedText(QStringLiteral("開く"), QStringLiteral("Open")));
    open->setObjectName(QStringLiteral("columnPreviewOpen"));
    QObject::connect(open, &QPushButton::clicked, preview, [&view, item] {
        view.open(item, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    layout->addWidget(open, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return preview;
}

} // namespace

ColumnView::ColumnView(FileBrowserView &view, QWidget *parent)
    : QScrollArea(parent), m_view(view), m_row(new QWidget), m_layout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("columnView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Base);
    m_row->setBackgroundRole(QPalette::Base);
    m_row->setAutoFillBackground(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    setWidget(m_row);
    connect(&view, &FileBrowserView::currentFolderChanged, this, &ColumnView::rebuildColumns);
    connect(&view, &FileBrowserView::columnsChanged, this, &ColumnView::refreshColumns);
    connect(&view, &FileBrowserView::itemsChanged, this, &ColumnView::refreshColumns);
    connect(&view, &FileBrowserView::selectionChanged, this, [this] {
        refreshColumns();
        scrollToEndSoon();
    });
    rebuildColumns();
}

// Columns of folders still on the path stay as they are (with their scroll position);
// those after the first difference go, and the new ones are added and loaded.
void ColumnView::rebuildColumns()
{
    // A folder never listed is read on the spot, so the columns are made only while they
    // are on screen: another view mode must not pay for reading them.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    const QStringList folders = m_view.columnFolders();
    qsizetype kept = 0;
    while (kept < m_columns.size() && kept < folders.size() &&
           m_columns.at(kept)->columnModel().folder() == folders.at(kept))
        ++kept;
    while (m_columns.size() > kept) {
        m_columns.takeLast()->deleteLater();
        m_dividers.takeLast()->deleteLater();
    }
    for (qsizetype i = kept; i < folders.size(); ++i) {
        auto *column = new ColumnList(m_view, folders.at(i));
        QWidget *divider = verticalDivider();
        // Before the preview (when there is one) and the trailing stretch.
        const int at = int(2 * i);
        m_layout->insertWidget(at, column);
        m_layout->insertWidget(at + 1, divider);
        m_columns.append(column);
        m_dividers.append(divider);
    }
    for (const QString &folder : folders)
        m_view.columnListings().load(folder);
    refreshColumns();
    scrollToEndSoon();
}

void ColumnView::refreshColumns()
{
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    for (ColumnList *column : std::as_const(m_columns))
        column->refresh();
    rebuildPreview();
}

void ColumnView::rebuildPreview()
{
    const auto item = m_view.columnPreviewItem();
    const QString id = item ? item->id() : QString();
    if (m_preview && id == m_previewId)
        return;
    if (m_preview) {
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    m_previewId = id;
    if (!item)
        return;
    m_preview = makePreview(m_view, *item);
    m_layout->insertWidget(int(2 * m_columns.size()), m_preview);
}

void ColumnView::scrollToEndSoon()
{
    QTimer::singleShot(0, this, [this] {
        m_row->adjustSize();
        horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
    });
}

void ColumnView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (m_stale)
        rebuildColumns();
    scrollToEndSoon();
}

} // namespace Browser::Ui
