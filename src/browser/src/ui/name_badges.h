#pragma once

#include "browser/git_status.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;
class QPalette;

namespace Core {
class FileItem;
}

namespace Browser {
class GitStatusModel;
}

namespace Browser::Ui {

// The marks that follow an item's name: up to four colour-tag dots, then its Git badge
// letter or, for a folder holding changes, a small yellow dot. Worked out from the item
// and the browser's Git status, then measured and drawn by the views that show names.
struct NameBadges
{
    static constexpr int maxTagDots = 4;
    static constexpr int tagDotSize = 8;
    static constexpr int tagDotSpacing = 2;
    static constexpr int changesDotSize = 5;
    // Between the name, the dots and the Git mark.
    static constexpr int groupSpacing = 6;

    // Each dot's fill; an invalid colour stands for a tag without a colour of its own,
    // drawn in the secondary text colour.
    QList<QColor> tagDots;
    std::optional<GitBadge> git;
    // A folder without a badge of its own that holds changes.
    bool changesInside = false;

    static NameBadges of(const Core::FileItem &item, const GitStatusModel &git);

    bool isEmpty() const { return tagDots.isEmpty() && !git && !changesInside; }
    bool operator==(const NameBadges &other) const = default;

    static QString letter(GitBadge badge);
    static QColor color(GitBadge badge);
    static QColor changesColor();
    // The letter's font: bold, fixed pitch, small.
    static QFont letterFont();

    // The help text of the Git mark, empty without one.
    QString gitHelp() const;

    // Where the marks lie when they start at `left` in a row of `rowRect`; the width of
    // all of them is `whole.width()`.
    struct Layout
    {
        QRect whole;
        QList<QRect> dots;
        QRect git; // the letter or the changes dot; empty without either
    };
    Layout layout(int left, const QRect &rowRect) const;
    int width() const;

    // `text` is the colour of the name beside the marks.
    void paint(QPainter &painter, const Layout &layout, const QPalette &palette,
               const QColor &text) const;
};

} // namespace Browser::Ui

Q_DECLARE_METATYPE(Browser::Ui::NameBadges)
