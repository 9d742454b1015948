#include "ui/palette_rows.h"

#include "core/isolated_text.h"
#include "core/opening.h"
#include "palette/palette_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace Palette::Ui {
namespace {

constexpr int rowHeight = 44;
constexpr int sidePadding = 10;
constexpr int symbolWidth = 20;
constexpr int gap = 10;

// A subtitle is a path or a short text; either keeps its own order, and a path its
// folders' order, in text of the interface's direction or of the given one.
bool isPath(const QString &subtitle)
{
    return subtitle.startsWith(u'/') || subtitle.startsWith(u'~');
}

QString isolatedSubtitle(const QString &subtitle)
{
    return isPath(subtitle) ? Core::isolatedPath(subtitle) : Core::isolatedText(subtitle);
}

QString isolatedSubtitle(const QString &subtitle, Qt::LayoutDirection direction)
{
    return isPath(subtitle) ? Core::isolatedPath(subtitle, direction)
                            : Core::isolatedText(subtitle, direction);
}

} // namespace

QFont sizedFont(QFont font, qreal points, QFont::Weight weight)
{
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

PaletteListModel::PaletteListModel(PaletteModel &model, QObject *parent)
    : QAbstractListModel(parent), m_model(model)
{
    connect(&model, &PaletteModel::resultsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&model, &PaletteModel::selectedChanged, this, [this] {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    });
}

int PaletteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_model.results().size());
}

QVariant PaletteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_model.results().size())
        return {};
    const PaletteCommand &entry = m_model.results().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.title;
    case SubtitleRole:
        // Isolated for the interface here, and again for the row's own direction where
        // it is drawn: the text a reader of the rows gets reads in order too.
        return entry.subtitle ? QVariant(isolatedSubtitle(*entry.subtitle)) : QVariant();
    case SymbolRole:
        return entry.symbol;
    case SelectedRole:
        return index.row() == m_model.selected();
    default:
        return {};
    }
}

void PaletteRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const bool selected = index.data(PaletteListModel::SelectedRole).toBool();
    const QPalette &pal = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(option.rect), 7, 7);
        painter->fillPath(shape, accent.isValid() ? accent : pal.color(QPalette::Highlight));
    }
    const QColor primary = selected ? QColor(Qt::white) : pal.color(QPalette::Text);
    QColor secondary = pal.color(QPalette::PlaceholderText);
    if (selected) {
        secondary = Qt::white;
        secondary.setAlphaF(0.8f);
    }
    // Laid out from the left, then mirrored for a right-to-left language: the symbol
    // leads, on the right there.
    const auto visual = [&option](const QRect &logical) {
        return QStyle::visualRect(option.direction, option.rect, logical);
    };
    QRect content = option.rect.adjusted(sidePadding, 0, -sidePadding, 0);
    const QRect symbolBox =
        visual(QRect(content.left(), content.top(), symbolWidth, content.height()));
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage symbol = Core::symbolImage(index.data(PaletteListModel::SymbolRole).toString(),
                                      selected ? primary : secondary, QSize(16, 16) * ratio);
    if (!symbol.isNull()) {
        symbol.setDevicePixelRatio(ratio);
        const QSizeF size = symbol.deviceIndependentSize();
        painter->drawImage(QPointF(symbolBox.center().x() - size.width() / 2 + 1,
                                   symbolBox.center().y() - size.height() / 2 + 1),
                           symbol);
    }
    content.setLeft(content.left() + symbolWidth + gap);
    const QString subtitle = index.data(PaletteListModel::SubtitleRole).toString();
    const QFont titleFont = sizedFont(option.font, 11);
    const QFont subtitleFont = sizedFont(option.font, 8.5);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int subtitleHeight = subtitle.isEmpty() ? 0 : QFontMetrics(subtitleFont).height() + 1;
    int y = content.top() + (content.height() - titleHeight - subtitleHeight) / 2;
    const int flags = Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->setLayoutDirection(option.direction);
    painter->setFont(titleFont);
    painter->setPen(primary);
    const QString title = QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(),
                                                             Qt::ElideRight, content.width());
    painter->drawText(visual(QRect(content.left(), y, content.width(), titleHeight)), flags, title);
    if (!subtitle.isEmpty()) {
        y += titleHeight + 1;
        painter->setFont(subtitleFont);
        painter->setPen(secondary);
        const QString shown = QFontMetrics(subtitleFont)
                                  .elidedText(isolatedSubtitle(subtitle, option.direction),
                                              Qt::ElideMiddle, content.width());
        painter->drawText(visual(QRect(content.left(), y, content.width(), subtitleHeight)), flags,
                          shown);
    }
    painter->restore();
}

// No width of its own: the list gives each row its whole width, and no more, so that a
// row never runs past the list's edge (and scrolls it sideways).
QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {1, rowHeight};
}

} // namespace Palette::Ui
