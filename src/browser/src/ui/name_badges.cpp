/*
 * Works out the marks after an item's name, then measures and paints them. of() gathers tag
 * colours and Git state. layout() places the marks left to right from a given x around the row's
 * middle. width() measures that layout. paint() draws into a Layout the caller has computed, so
 * one Layout can serve both hit testing and painting.
 */
#include "ui/name_badges.h"

#include "browser/git_status_model.h"
#include "core/file_item.h"
#include "core/file_tags.h"
#include "core/localized_text.h"
#include "core/monospaced_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace Browser::Ui {

NameBadges NameBadges::of(const Core::FileItem &item, const GitStatusModel &git)
{
    NameBadges badges;
    const QStringList &tags = item.tagNames();
    // Only the first maxTagDots tags get a dot. A tag with no colour gives an invalid QColor,
    // which paint fills with the placeholder text colour.
    for (qsizetype i = 0; i < tags.size() && i < maxTagDots; ++i)
        badges.tagDots.append(Core::FileTags::color(tags.at(i)).value_or(QColor()));
    badges.git = git.badge(item.path());
    // The changes dot is only for folders with no badge of their own, so of() never sets both git
    // and changesInside.
    badges.changesInside = !badges.git && item.isDirectory() && git.isDirtyDirectory(item.path());
    return badges;
}

QString NameBadges::letter(GitBadge badge)
{
    switch (badge) {
    case GitBadge::Modified:
        return QStringLiteral("M");
    case GitBadge::Untracked:
        return QStringLiteral("U");
    case GitBadge::Added:
        return QStringLiteral("A");
    case GitBadge::Deleted:
        return QStringLiteral("D");
    case GitBadge::Renamed:
        return QStringLiteral("R");
    case GitBadge::Conflicted:
        return QStringLiteral("!");
    }
    // Reached for any badge the switch does not list; the empty letter then draws nothing.
    return {};
}

// Tones that read on light and dark rows alike.
QColor NameBadges::color(GitBadge badge)
{
    switch (badge) {
    case GitBadge::Modified:
        return changesColor();
    case GitBadge::Untracked:
    case GitBadge::Added:
        return QColor(52, 199, 89);
    case GitBadge::Deleted:
    case GitBadge::Conflicted:
        return QColor(255, 59, 48);
    case GitBadge::Renamed:
        return QColor(50, 173, 230);
    }
    return {};
}

QColor NameBadges::changesColor()
{
    return QColor(255, 204, 0);
}

QFont NameBadges::letterFont()
{
    QFont font = Core::monospacedFont();
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

QString NameBadges::gitHelp() const
{
    const QString prefix = QStringLiteral("Git: ");
    if (git)
        return prefix + gitBadgeTitle(*git);
    if (changesInside)
        return prefix + Core::localizedText(QStringLiteral("中に変更があります"),
                                            QStringLiteral("contains changes"));
    return {};
}

NameBadges::Layout NameBadges::layout(int left, const QRect &rowRect) const
{
    Layout result;
    const int middle = rowRect.center().y();
    int x = left;
    for (qsizetype i = 0; i < tagDots.size(); ++i) {
        if (i > 0)
            x += tagDotSpacing;
        // The +1 sets the dot a pixel below exact centre. For a row from y 0 to 19, center().y()
        // is 9, so the top is 9 - 4 + 1 = 6 and the dot covers y 6 to 13.
        result.dots.append(QRect(x, middle - tagDotSize / 2 + 1, tagDotSize, tagDotSize));
        x += tagDotSize;
    }
    if (git || changesInside) {
        // groupSpacing separates the Git mark from the dots only when there are dots.
        if (!tagDots.isEmpty())
            x += groupSpacing;
        if (git) {
            const QFontMetrics metrics(letterFont());
            const int w = metrics.horizontalAdvance(letter(*git));
            result.git = QRect(x, middle - metrics.height() / 2 + 1, w, metrics.height());
        } else {
            result.git = QRect(x, middle - changesDotSize / 2 + 1, changesDotSize, changesDotSize);
        }
        // QRect::right() is left + width - 1, so adding 1 puts x just past the mark.
        x = result.git.right() + 1;
    }
    // Example: two dots and a letter w wide starting at 0. The dots take 0–7 and 10–17, x becomes
    // 18, the gap makes it 24, and the letter ends at 24 + w, so whole.width() is 24 + w.
    result.whole = QRect(left, rowRect.top(), x - left, rowRect.height());
    return result;
}

int NameBadges::width() const
{
    // The row rect only sets vertical positions, so any rect gives the same width.
    return isEmpty() ? 0 : layout(0, QRect(0, 0, 1, 20)).whole.width();
}

void NameBadges::paint(QPainter &painter, const Layout &layout, const QPalette &palette,
                       const QColor &text) const
{
    if (isEmpty())
        return;
    // save and restore keep the render hint, pen, brush and font set here from leaking to the
    // caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = text;
    edge.setAlphaF(0.15);
    // Stops at the shorter list, so a layout with fewer dots than tagDots draws only the dots it
    // placed.
    for (qsizetype i = 0; i < tagDots.size() && i < layout.dots.size(); ++i) {
        const QColor fill =
            tagDots.at(i).isValid() ? tagDots.at(i) : palette.color(QPalette::PlaceholderText);
        // The half-point edge lies inside the circle.
        painter.setPen(QPen(edge, 0.5));
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(layout.dots.at(i)).adjusted(0.25, 0.25, -0.25, -0.25));
    }
    if (git) {
        painter.setFont(letterFont());
        painter.setPen(color(*git));
        painter.drawText(layout.git, Qt::AlignCenter, letter(*git));
    } else if (changesInside) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(changesColor());
        painter.drawEllipse(QRectF(layout.git));
    }
    painter.restore();
}

} // namespace Browser::Ui
