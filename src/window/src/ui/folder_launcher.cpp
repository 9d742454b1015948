/*
 * Shows the registered sidebar folders as a page of clickable tiles grouped by category, or, when
 * there are none, a page inviting the user to add one. FolderLauncher keeps one page in a stacked
 * layout and rebuilds it from the directory store when the categories change, at once while
 * visible, otherwise marking it stale and building it just before it is shown. Each LauncherTile
 * paints itself, fading a path the shared PathPresence doubts is a folder, and its click emits
 * folderChosen. LauncherGrid splits its width into equal columns and answers its height for a
 * width, so the scroll area gives it the rows it needs.
 */
#include "ui/folder_launcher.h"

#include "app/command_table.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "sidebar/directory_store.h"

#include <QEvent>
#include <QFileIconProvider>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Window::Ui {

namespace {

// Tile geometry in pixels: the narrowest a tile may be, the gap between tiles across and down, the
// fixed tile height and the icon's side.
constexpr int minimumTileWidth = 108;
constexpr int tileSpacing = 8;
constexpr int tileHeight = 96;
constexpr int tileIconSize = 44;

// The name in at most two lines, the second cut with an ellipsis.
QStringList twoLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // When the two lines do not hold all the text, the second becomes everything after the first
    // line, elided to the width, so a name that would need three lines ends its second with an
    // ellipsis.
    if (lines.size() == 2) {
        const qsizetype used = lines.at(0).size() + lines.at(1).size();
        const QString rest = text.mid(lines.at(0).size());
        if (used < text.size())
            lines[1] = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
    }
    // Trimming drops the spaces a line break leaves at either end.
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

} // namespace

LauncherTile::LauncherTile(const Core::RegisteredDirectory &folder, QIcon icon,
                           Core::PathPresence &presence, QWidget *parent)
    : QAbstractButton(parent), m_folder(folder), m_icon(std::move(icon)), m_presence(presence)
{
    // The tooltip carries the full path, which the two short lines of name never show.
    setToolTip(Core::plainToolTip(Core::isolatedPath(folder.path)));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(folder.name());
}

QSize LauncherTile::sizeHint() const
{
    return {minimumTileWidth, tileHeight};
}

void LauncherTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A folder that is gone stays clickable; it is only drawn faintly.
    painter.setOpacity(m_presence.mayBeFolder(m_folder.path) ? 1.0 : 0.4);
    QColor fill = palette().color(QPalette::Text);
    // The fill is a faint tint of the text colour, stronger under the mouse and stronger still
    // while pressed.
    fill.setAlphaF(isDown() ? 0.12f : underMouse() ? 0.09f : 0.06f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    // The focus ring sits one pixel inside the edge with a radius one smaller, so its 2-pixel pen
    // stays within the tile.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
    }

    // Six pixels on each side keep the name off the rounded edge.
    const QRect inner = rect().adjusted(6, 0, -6, 0);
    QFont font = this->font();
    font.setPixelSize(12);
    const QStringList lines = twoLines(Core::shownName(m_folder.name()), font, inner.width());
    const int lineHeight = QFontMetrics(font).height();
    // The icon, an 8-pixel gap and the lines of name are centred as one block; e.g. with two
    // 13-pixel lines the block is 44 + 8 + 26 = 78 pixels high and starts (96 - 78) / 2 = 9 pixels
    // down.
    const int contentHeight = tileIconSize + 8 + int(lines.size()) * lineHeight;
    int y = (height() - contentHeight) / 2;
    m_icon.paint(&painter, QRect((width() - tileIconSize) / 2, y, tileIconSize, tileIconSize));
    y += tileIconSize + 8;
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Text));
    for (const QString &line : lines) {
        painter.drawText(QRect(inner.left(), y, inner.width(), lineHeight), Qt::AlignCenter, line);
        y += lineHeight;
    }
}

// The button itself answers Space only; a tile stands for a folder, which Return opens
// everywhere else in the window.
void LauncherTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Holding Return down does not open the folder again with each repeat.
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

LauncherGrid::LauncherGrid(QWidget *parent) : QWidget(parent)
{
    // Height for width lets the layout give the grid exactly the rows its width needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LauncherGrid::addTile(LauncherTile *tile)
{
    tile->setParent(this);
    m_tiles.append(tile);
    // updateGeometry makes the layout ask for the height again with the new tile count.
    updateGeometry();
}

int LauncherGrid::columnCount(int width) const
{
    // Each column takes a minimum tile plus a gap, and the last needs no gap, so one gap is added
    // first; e.g. 340 pixels give (340 + 8) / 116 = 3 columns, and a width narrower than one tile
    // still gives 1.
    return std::max(1, (width + tileSpacing) / (minimumTileWidth + tileSpacing));
}

int LauncherGrid::heightForWidth(int width) const
{
    const int columns = columnCount(width);
    // Rows round up: 7 tiles in 3 columns make 3 rows, 3 × 96 + 2 × 8 = 304 pixels; no tiles take
    // no height.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    return rows == 0 ? 0 : rows * tileHeight + (rows - 1) * tileSpacing;
}

QSize LauncherGrid::sizeHint() const
{
    return {minimumTileWidth, heightForWidth(minimumTileWidth)};
}

// The columns share the width; a narrow page still shows one whole column.
void LauncherGrid::resizeEvent(QResizeEvent *)
{
    const int columns = columnCount(width());
    // The width left after the gaps is shared out; e.g. 400 pixels give 3 columns of (400 - 16) /
    // 3 = 128 pixels each.
    const double tileWidth =
        std::max(double(minimumTileWidth), double(width() - (columns - 1) * tileSpacing) / columns);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        // Both edges are rounded from the fractional position rather than adding rounded widths,
        // so the rounding does not add up along a row.
        const int left = int(column * (tileWidth + tileSpacing));
        const int right = int(column * (tileWidth + tileSpacing) + tileWidth);
        m_tiles.at(i)->setGeometry(left, row * (tileHeight + tileSpacing), right - left,
                                   tileHeight);
    }
}

FolderLauncher::FolderLauncher(Sidebar::DirectoryStore &store, Core::PathPresence::Runner askDisk,
                               QWidget *parent)
    : QWidget(parent), m_store(store),
      m_presence(new Core::PathPresence(std::move(askDisk), {}, this)),
      m_pages(new QStackedLayout(this))
{
    // Queued: an answer may come while a tile is drawn.
    connect(
        m_presence, &Core::PathPresence::changed, this, [this] { update(); }, Qt::QueuedConnection);
    setObjectName(QStringLiteral("folderLauncher"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    connect(&m_store, &Sidebar::DirectoryStore::categoriesChanged, this, &FolderLauncher::rebuild);
}

void FolderLauncher::rebuild()
{
    // A hidden launcher builds nothing now; setVisible or its polish and show events build the
    // stale page before it appears.
    m_stale = true;
    if (isVisible())
        buildPage();
}

// Built before the launcher is shown, so that its page is shown with it.
void FolderLauncher::setVisible(bool visible)
{
    if (visible && m_stale)
        buildPage();
    QWidget::setVisible(visible);
}

// A launcher shown with its window is polished before it is shown (a hidden one is
// polished with its window too, and waits); one whose window was hidden while the store
// changed catches up when shown.
bool FolderLauncher::event(QEvent *event)
{
    const bool showing =
        (event->type() == QEvent::Polish && !isHidden()) || event->type() == QEvent::Show;
    if (showing && m_stale)
        buildPage();
    return QWidget::event(event);
}

void FolderLauncher::buildPage()
{
    m_stale = false;
    // The stack is emptied one page at a time; deleteLater keeps an old page alive until control
    // returns to the event loop.
    while (QWidget *old = m_pages->widget(0)) {
        m_pages->removeWidget(old);
        old->deleteLater();
    }
    const auto &categories = m_store.categories();
    // Categories that hold no folder at all still lead to the empty page.
    const bool anyFolder = std::any_of(categories.cbegin(), categories.cend(),
                                       [](const auto &c) { return !c.directories.isEmpty(); });
    QWidget *page = anyFolder ? makeGridPage() : makeEmptyPage();
    m_pages->addWidget(page);
    // Focusing the launcher (the left pane's command, the focus following the pointer)
    // lands on its first tile, or on the button of the empty page, for the keyboard.
    QWidget *first = page->findChild<LauncherTile *>();
    // The empty page has no button when there is no category, and then no focus proxy is set.
    if (!first)
        first = page->findChild<QPushButton *>(QStringLiteral("launcherAddFolder"));
    setFocusProxy(first);
}

QWidget *FolderLauncher::makeGridPage()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("launcherGridPage"));
    // A resizable widget follows the scroll area's width, which the grids' height for width turns
    // into rows.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setBackgroundRole(QPalette::Base);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(28, 28, 28, 28);
    sections->setSpacing(28);
    // Every tile is a registered folder: the desktop's folder icon, without asking the
    // disk what each path is.
    const QIcon folderIcon = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    for (const auto &category : m_store.categories()) {
        if (category.directories.isEmpty())
            continue;
        // Category names show in capitals and as plain text.
        auto *header = new QLabel(category.name.toUpper());
        header->setTextFormat(Qt::PlainText);
        QFont font = header->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        header->setForegroundRole(QPalette::PlaceholderText);
        auto *grid = new LauncherGrid;
        for (const Core::RegisteredDirectory &folder : category.directories) {
            auto *tile = new LauncherTile(folder, folderIcon, *m_presence);
            // The lambda holds its own copy of the folder, which the signal then carries.
            connect(tile, &QAbstractButton::clicked, this,
                    [this, folder] { Q_EMIT folderChosen(folder); });
            grid->addTile(tile);
        }
        auto *section = new QVBoxLayout;
        section->setSpacing(10);
        section->addWidget(header);
        section->addWidget(grid);
        sections->addLayout(section);
    }
    sections->addStretch();
    scroll->setWidget(content);
    return scroll;
}

// The terminal starts hidden; the first page a new user sees says where it is.
QLabel *FolderLauncher::makeTerminalHint()
{
    QString menu;
    QString item;
    QString keys;
    // Looks through every menu for the terminal toggle to name its menu, title and first shortcut
    // in the hint; when none matches the three stay empty, and when several match the last wins.
    for (const App::MenuDefinition &definition : App::menuBarLayout()) {
        for (const App::Command &command : App::allCommands({definition})) {
            if (command.id != QLatin1String("terminal.toggle"))
                continue;
            menu = App::menuTitle(definition);
            item = command.title.text();
            // value(0) gives an empty sequence for a command with no shortcut.
            keys = command.shortcuts.value(0).toString(QKeySequence::NativeText);
        }
    }
    auto *hint = new QLabel(Core::localizedText(
        QStringLiteral("ターミナルは「{0}」メニューの「{1}」（{2}）で表示できます"),
        QStringLiteral("Show the terminal with {0} ▸ {1} ({2})."), menu, item,
        Core::isolatedText(keys)));
    hint->setObjectName(QStringLiteral("launcherTerminalHint"));
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::PlainText);
    return hint;
}

QWidget *FolderLauncher::makeEmptyPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("launcherEmptyPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(14);
    layout->addStretch();

    auto *symbol = new QLabel;
    // The theme's new-folder icon, else the style's own, drawn in its disabled look at 48 pixels.
    QIcon icon = QIcon::fromTheme(QStringLiteral("folder-new"));
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileDialogNewFolder);
    symbol->setPixmap(icon.pixmap(48, 48, QIcon::Disabled));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    auto *title = new QLabel(Core::localizedText(QStringLiteral("よく使うフォルダを登録しましょう"),
                                                 QStringLiteral("Add the folders you use most")));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    // Without any category there is nowhere to register a folder from here; the
    // sidebar's + makes one.
    const bool canAdd = !m_store.categories().isEmpty();
    const QString withButton = Core::localizedText(
        QStringLiteral("サイドバーへのドロップか下のボタンで登録できます"),
        QStringLiteral("Drop a folder onto the sidebar, or use the button below."));
    const QString withPlus = Core::localizedText(
        QStringLiteral("サイドバーへのドロップかサイドバー下端の＋で登録できます"),
        QStringLiteral("Drop a folder onto the sidebar, or use the + at its foot."));
    const QString invitation = canAdd ? withButton : withPlus;
    auto *text = new QLabel(invitation);
    text->setForegroundRole(QPalette::PlaceholderText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(makeTerminalHint());

    if (canAdd) {
        // The button registers into the first category; its id is fixed when the page is built,
        // and a change to the categories rebuilds the page.
        const QUuid first = m_store.categories().first().id;
        auto *add = new QPushButton(Core::localizedText(QStringLiteral("ディレクトリを登録…"),
                                                        QStringLiteral("Add Folder…")));
        add->setObjectName(QStringLiteral("launcherAddFolder"));
        // Return presses it once it has the focus, as in a dialog.
        add->setAutoDefault(true);
        connect(add, &QPushButton::clicked, this,
                [this, first] { Q_EMIT addFolderRequested(first); });
        layout->addSpacing(4);
        layout->addWidget(add, 0, Qt::AlignHCenter);
    }
    // The stretches above and below centre the content vertically.
    layout->addStretch();
    return page;
}

} // namespace Window::Ui
