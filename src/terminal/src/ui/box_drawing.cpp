#include "box_drawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace Terminal::Ui {
namespace {

constexpr char32_t boxFirst = 0x2500;
constexpr char32_t blockFirst = 0x2580;
constexpr char32_t blockEnd = 0x25A0;
constexpr char32_t scanLineFirst = 0x23BA;
constexpr char32_t scanLineLast = 0x23BD;

// The strokes of each box-drawing character from U+2500, as the weight of its arm to the
// left, up, right and down: 0 none, 1 light, 2 heavy, 3 double. The dashed lines, arcs
// and diagonals are told apart below.
constexpr std::array<const char *, 128> arms{
    "1010", "2020", "0101", "0202", "1010", "2020", "0101", "0202", // 2500
    "1010", "2020", "0101", "0202", "0011", "0021", "0012", "0022", // 2508
    "1001", "2001", "1002", "2002", "0110", "0120", "0210", "0220", // 2510
    "1100", "2100", "1200", "2200", "0111", "0121", "0211", "0112", // 2518
    "0212", "0221", "0122", "0222", "1101", "2101", "1201", "1102", // 2520
    "1202", "2201", "2102", "2202", "1011", "2011", "1021", "2021", // 2528
    "1012", "2012", "1022", "2022", "1110", "2110", "1120", "2120", // 2530
    "1210", "2210", "1220", "2220", "1111", "2111", "1121", "2121", // 2538
    "1211", "1112", "1212", "2211", "1221", "2112", "1122", "2221", // 2540
    "2122", "2212", "1222", "2222", "1010", "2020", "0101", "0202", // 2548
    "3030", "0303", "0031", "0013", "0033", "3001", "1003", "3003", // 2550
    "0130", "0310", "0330", "3100", "1300", "3300", "0131", "0313", // 2558
    "0333", "3101", "1303", "3303", "3031", "1013", "3033", "3130", // 2560
    "1310", "3330", "3131", "1313", "3333", "0011", "1001", "1100", // 2568
    "0110", "0000", "0000", "0000", "1000", "0100", "0010", "0001", // 2570
    "2000", "0200", "0020", "0002", "1020", "0102", "2010", "0201", // 2578
};

enum class Side
{
    Left,
    Up,
    Right,
    Down,
};
using enum Side;

// How many dashes a dashed line has, or 0 for a solid one.
int dashesOf(char32_t code)
{
    if (code >= 0x2504 && code <= 0x2507)
        return 3;
    if (code >= 0x2508 && code <= 0x250B)
        return 4;
    if (code >= 0x254C && code <= 0x254F)
        return 2;
    return 0;
}

// The pixel grid of one cell and the stroke sizes for it.
struct Grid
{
    int left;
    int top;
    int right;
    int bottom;
    int centreX;
    int centreY;
    int light;
    int heavy;
    // How far each line of a double stroke lies from the centre.
    int gap;

    explicit Grid(const QRectF &cell)
        : left(int(std::lround(cell.left()))), top(int(std::lround(cell.top()))),
          right(int(std::lround(cell.right()))), bottom(int(std::lround(cell.bottom()))),
          centreX(left + (right - left) / 2), centreY(top + (bottom - top) / 2),
          light(std::max(1, int(std::lround((bottom - top) / 16.0)))),
          heavy(std::max(3, 2 * light)), gap(std::max(1, 3 * light / 2))
    {
    }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    int thickness(int weight) const { return weight == 2 ? heavy : light; }
    // Where a stroke of this weight through the centre starts and ends, from the centre.
    int low(int weight) const { return weight == 3 ? -gap - light / 2 : -(thickness(weight) / 2); }
    int high(int weight) const
    {
        return weight == 3 ? gap + light - light / 2 : thickness(weight) - thickness(weight) / 2;
    }
};

struct Strokes
{
    std::array<int, 4> weights{};
    int weight(Side side) const { return weights[static_cast<std::size_t>(side)]; }
    bool has(Side side) const { return weight(side) != 0; }
    bool isDouble(Side side) const { return weight(side) == 3; }
    bool anyDouble(Side a, Side b) const { return isDouble(a) || isDouble(b); }
};

Side opposite(Side side)
{
    return static_cast<Side>((static_cast<int>(side) + 2) % 4);
}

// A horizontal band of the cell (for left and right arms) or a vertical one.
void fillSpan(QPainter &painter, const QColor &color, bool horizontal, int from, int to, int across,
              int thickness)
{
    if (to <= from)
        return;
    if (horizontal)
        painter.fillRect(QRect(from, across, to - from, thickness), color);
    else
        painter.fillRect(QRect(across, from, thickness, to - from), color);
}

// Where a single arm stops beyond the centre: through a crossing line, at the near line
// of a double line that runs on, at the far one where a double line turns.
int singleReach(const Grid &grid, const Strokes &strokes, Side side)
{
    const bool horizontal = side == Left || side == Right;
    const Side across1 = horizontal ? Up : Left;
    const Side across2 = horizontal ? Down : Right;
    const bool towardsLow = side == Right || side == Down; // the arm reaches back to the low end
    const int own = strokes.weight(side);
    if (!strokes.anyDouble(across1, across2)) {
        int reach = towardsLow ? grid.low(own) : grid.high(own);
        for (const Side other : {across1, across2})
            if (strokes.has(other))
                reach = towardsLow ? std::min(reach, grid.low(strokes.weight(other)))
                                   : std::max(reach, grid.high(strokes.weight(other)));
        return reach;
    }
    if (strokes.has(opposite(side)))
        return towardsLow ? grid.low(own) : grid.high(own);
    const bool runsOn = strokes.has(across1) && strokes.has(across2);
    // The double line's near stroke starts at gap - light / 2 from the centre on the side
    // of this arm, its far stroke at -gap - light / 2.
    if (towardsLow)
        return runsOn ? grid.gap - grid.light / 2 : -grid.gap - grid.light / 2;
    return runsOn ? -grid.gap + grid.light - grid.light / 2
                  : grid.gap + grid.light - grid.light / 2;
}

void drawSingleArm(QPainter &painter, const QColor &color, const Grid &grid, const Strokes &strokes,
                   Side side)
{
    const bool horizontal = side == Left || side == Right;
    const int centre = horizontal ? grid.centreX : grid.centreY;
    const int across = (horizontal ? grid.centreY : grid.centreX) + grid.low(strokes.weight(side));
    const int thickness = grid.thickness(strokes.weight(side));
    const int reach = centre + singleReach(grid, strokes, side);
    if (side == Left || side == Up)
        fillSpan(painter, color, horizontal, horizontal ? grid.left : grid.top, reach, across,
                 thickness);
    else
        fillSpan(painter, color, horizontal, reach, horizontal ? grid.right : grid.bottom, across,
                 thickness);
}

// One of the two lines of a double arm, on the side `towards` of the arm: it meets the
// nearest stroke of an arm on that side, or, with none there, turns into the arm on the
// other side.
void drawDoubleLine(QPainter &painter, const QColor &color, const Grid &grid,
                    const Strokes &strokes, Side side, Side towards)
{
    const bool horizontal = side == Left || side == Right;
    const int centre = horizontal ? grid.centreX : grid.centreY;
    const int offset = (towards == Up || towards == Left) ? -grid.gap : grid.gap;
    const int across = (horizontal ? grid.centreY : grid.centreX) + offset - grid.light / 2;
    const bool fromLow = side == Right || side == Down;
    int reach = 0;
    if (strokes.has(towards)) {
        const int weight = strokes.weight(towards);
        if (weight == 3)
            reach = fromLow ? grid.gap - grid.light / 2 : -grid.gap + grid.light - grid.light / 2;
        else
            reach = fromLow ? grid.low(weight) : grid.high(weight);
    } else {
        const Side other = opposite(towards);
        const int weight = strokes.has(other) ? strokes.weight(other) : 1;
        reach = fromLow ? grid.low(weight) : grid.high(weight);
    }
    if (fromLow)
        fillSpan(painter, color, horizontal, centre + reach, horizontal ? grid.right : grid.bottom,
                 across, grid.light);
    else
        fillSpan(painter, color, horizontal, horizontal ? grid.left : grid.top, centre + reach,
                 across, grid.light);
}

void drawArms(QPainter &painter, const QColor &color, const Grid &grid, const Strokes &strokes)
{
    for (const Side side : {Left, Up, Right, Down}) {
        if (!strokes.has(side))
            continue;
        if (!strokes.isDouble(side)) {
            drawSingleArm(painter, color, grid, strokes, side);
            continue;
        }
        const bool horizontal = side == Left || side == Right;
        drawDoubleLine(painter, color, grid, strokes, side, horizontal ? Up : Left);
        drawDoubleLine(painter, color, grid, strokes, side, horizontal ? Down : Right);
    }
}

void drawDashes(QPainter &painter, const QColor &color, const Grid &grid, const Strokes &strokes,
                int dashes)
{
    const bool horizontal = strokes.has(Left);
    const int weight = strokes.weight(horizontal ? Left : Up);
    const int length = horizontal ? grid.width() : grid.height();
    const int start = horizontal ? grid.left : grid.top;
    const int across = (horizontal ? grid.centreY : grid.centreX) + grid.low(weight);
    // Each dash is centred in its share of the cell, so that dashes keep one rhythm from
    // cell to cell.
    const qreal share = qreal(length) / dashes;
    const qreal space = std::max<qreal>(1.0, share / 3);
    for (int dash = 0; dash < dashes; ++dash) {
        const int from = start + int(std::lround(dash * share + space / 2));
        const int to = start + int(std::lround((dash + 1) * share - space / 2));
        fillSpan(painter, color, horizontal, from, std::max(to, from + 1), across,
                 grid.thickness(weight));
    }
}

void drawStroked(QPainter &painter, const QColor &color, const Grid &grid, const QPainterPath &path)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, grid.light);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// The rounded corners: from the middle of one edge to the middle of the other, bent
// around the centre, on the same lines as the straight strokes they meet.
void drawArc(QPainter &painter, const QColor &color, const Grid &grid, const Strokes &strokes)
{
    const qreal x = grid.centreX + grid.low(1) + grid.light / 2.0;
    const qreal y = grid.centreY + grid.low(1) + grid.light / 2.0;
    const QPointF horizontalEnd(strokes.has(Left) ? grid.left : grid.right, y);
    const QPointF verticalEnd(x, strokes.has(Up) ? grid.top : grid.bottom);
    QPainterPath path(horizontalEnd);
    path.quadTo(QPointF(x, y), verticalEnd);
    drawStroked(painter, color, grid, path);
}

void drawDiagonals(QPainter &painter, const QColor &color, const Grid &grid, char32_t code)
{
    QPainterPath path;
    if (code != 0x2572) {
        path.moveTo(grid.right, grid.top);
        path.lineTo(grid.left, grid.bottom);
    }
    if (code != 0x2571) {
        path.moveTo(grid.left, grid.top);
        path.lineTo(grid.right, grid.bottom);
    }
    drawStroked(painter, color, grid, path);
}

void drawBoxCharacter(QPainter &painter, const QColor &color, const Grid &grid, char32_t code)
{
    if (code >= 0x2571 && code <= 0x2573)
        return drawDiagonals(painter, color, grid, code);
    Strokes strokes;
    const char *table = arms[code - boxFirst];
    for (std::size_t side = 0; side < strokes.weights.size(); ++side)
        strokes.weights[side] = table[side] - '0';
    if (code >= 0x256D && code <= 0x2570)
        drawArc(painter, color, grid, strokes);
    else if (const int dashes = dashesOf(code))
        drawDashes(painter, color, grid, strokes, dashes);
    else
        drawArms(painter, color, grid, strokes);
}

// Eighths of the cell, from an edge, rounded to whole pixels.
int eighths(int length, int count)
{
    return int(std::lround(length * count / 8.0));
}

void drawBlock(QPainter &painter, const QColor &color, const Grid &grid, char32_t code)
{
    const int w = grid.width();
    const int h = grid.height();
    const auto fill = [&](int x, int y, int width, int height) {
        painter.fillRect(QRect(x, y, width, height), color);
    };
    if (code == 0x2580)
        return fill(grid.left, grid.top, w, grid.centreY - grid.top);
    if (code >= 0x2581 && code <= 0x2588) {
        const int height = eighths(h, int(code - 0x2580));
        return fill(grid.left, grid.bottom - height, w, height);
    }
    if (code >= 0x2589 && code <= 0x258F)
        return fill(grid.left, grid.top, eighths(w, int(0x2590 - code)), h);
    if (code == 0x2590)
        return fill(grid.centreX, grid.top, grid.right - grid.centreX, h);
    if (code >= 0x2591 && code <= 0x2593) {
        QColor shade = color;
        shade.setAlphaF(color.alphaF() * (code - 0x2590) / 4.0);
        return painter.fillRect(QRect(grid.left, grid.top, w, h), shade);
    }
    if (code == 0x2594)
        return fill(grid.left, grid.top, w, eighths(h, 1));
    if (code == 0x2595) {
        const int width = eighths(w, 1);
        return fill(grid.right - width, grid.top, width, h);
    }
    // The quadrants, upper left, upper right, lower left, lower right, of U+2596 on.
    static constexpr std::array<int, 10> quadrants{0b0010, 0b0001, 0b1000, 0b1011, 0b1001,
                                                   0b1110, 0b1101, 0b0100, 0b0110, 0b0111};
    const int which = quadrants[code - 0x2596];
    const int leftWidth = grid.centreX - grid.left;
    const int upperHeight = grid.centreY - grid.top;
    if (which & 0b1000)
        fill(grid.left, grid.top, leftWidth, upperHeight);
    if (which & 0b0100)
        fill(grid.centreX, grid.top, w - leftWidth, upperHeight);
    if (which & 0b0010)
        fill(grid.left, grid.centreY, leftWidth, h - upperHeight);
    if (which & 0b0001)
        fill(grid.centreX, grid.centreY, w - leftWidth, h - upperHeight);
}

// The DEC scan lines 1, 3, 7 and 9 of the nine a cell had on a VT100 (5 is U+2500).
void drawScanLine(QPainter &painter, const QColor &color, const Grid &grid, char32_t code)
{
    static constexpr std::array<int, 4> scanLines{1, 3, 7, 9};
    const int line = scanLines[code - scanLineFirst];
    const int y = grid.top + int(std::lround((line - 1) * (grid.height() - grid.light) / 8.0));
    painter.fillRect(QRect(grid.left, y, grid.width(), grid.light), color);
}

} // namespace

bool isDrawnAsShape(char32_t code)
{
    return (code >= boxFirst && code < blockEnd) || (code >= scanLineFirst && code <= scanLineLast);
}

bool drawShape(QPainter &painter, char32_t code, const QRectF &cell, const QColor &color)
{
    if (!isDrawnAsShape(code))
        return false;
    const Grid grid(cell);
    if (code >= scanLineFirst && code <= scanLineLast)
        drawScanLine(painter, color, grid, code);
    else if (code >= blockFirst)
        drawBlock(painter, color, grid, code);
    else
        drawBoxCharacter(painter, color, grid, code);
    return true;
}

} // namespace Terminal::Ui
