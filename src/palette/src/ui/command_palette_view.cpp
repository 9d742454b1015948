/*
 * Builds the palette panel: a search row with a mode symbol, a line edit and a label for the files
 * being moved, then a list of results drawn by the row delegate with a no-results label over it,
 * then a strip of key hints. The panel is a thin face over PaletteModel: edited text goes to
 * setQuery, and the model's signals for query, results, selection and moving files drive
 * refreshMode, refreshSelection and refreshHints. While shown it filters the events of the whole
 * application, so Return, Escape and the arrows reach the model whichever widget has the focus,
 * except while an input method is composing.
 */
#include "palette/ui/command_palette_view.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/opening.h"
#include "core/url_path.h"
#include "palette/palette_model.h"
#include "ui/palette_rows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Palette::Ui {
namespace {

// The keys the palette acts on; None stands for every other key, which the filter lets pass.
enum class PaletteKey
{
    None,
    Return,
    Escape,
    Up,
    Down
};

// Return and the keypad's Enter both give Return; modifiers are not looked at here, so Ctrl+Return
// is Return too and handleKey tells them apart.
PaletteKey paletteKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return PaletteKey::Return;
    case Qt::Key_Escape:
        return PaletteKey::Escape;
    case Qt::Key_Up:
        return PaletteKey::Up;
    case Qt::Key_Down:
        return PaletteKey::Down;
    default:
        return PaletteKey::None;
    }
}

// A thin plain line in the Mid colour, between the search row, the list and the hints.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A key cap and what the key does, as the hint strip shows them.
QWidget *hint(const QString &key, const QString &label)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *cap = new QLabel(key);
    cap->setTextFormat(Qt::PlainText);
    cap->setObjectName(QStringLiteral("paletteKeyCap"));
    cap->setFont(sizedFont(cap->font(), 8.5, QFont::DemiBold));
    cap->setForegroundRole(QPalette::PlaceholderText);
    cap->setContentsMargins(5, 1, 5, 1);
    // Grey at alpha 38 of 255 tints the cap only lightly over whatever background the panel has.
    cap->setStyleSheet(QStringLiteral("QLabel { background: rgba(128, 128, 128, 38); "
                                      "border-radius: 4px; }"));
    auto *text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);
    text->setFont(sizedFont(text->font(), 8.5));
    text->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(cap, 0, Qt::AlignVCenter);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

// buildLayout must run first, since it makes m_field and m_list that the connections use; the
// calls at the end set the first state from the model, for which no signal comes.
CommandPaletteView::CommandPaletteView(PaletteModel &model, QWidget *parent)
    : QFrame(parent), m_model(model), m_rows(new PaletteListModel(model, this))
{
    setObjectName(QStringLiteral("commandPalette"));
    buildLayout();
    connect(m_field, &QLineEdit::textEdited, &m_model, &PaletteModel::setQuery);
    connect(&m_model, &PaletteModel::queryChanged, this, [this] {
        // Set only when it differs, so text the field produced itself is not written back; setText
        // would put the cursor at the end and clear the field's undo history.
        if (m_field->text() != m_model.query())
            m_field->setText(m_model.query());
    });
    // The no-results label shows exactly when the result list is empty.
    connect(&m_model, &PaletteModel::resultsChanged, this, [this] {
        m_emptyText->setVisible(m_model.results().isEmpty());
        refreshSelection();
    });
    connect(&m_model, &PaletteModel::selectedChanged, this, &CommandPaletteView::refreshSelection);
    connect(&m_model, &PaletteModel::movingFilesChanged, this, &CommandPaletteView::refreshMode);
    // A hovered row is on screen already; centring it would move another row under the
    // pointer, which would then be selected in turn.
    connect(m_list, &QListView::entered, this, [this](const QModelIndex &index) {
        // m_hovering is true only during setSelected, so a refreshSelection reached from within it
        // scrolls with EnsureVisible.
        m_hovering = true;
        m_model.setSelected(index.row());
        m_hovering = false;
    });
    // A click selects the row and runs its entry in one step.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        m_model.setSelected(index.row());
        m_model.executeSelected();
    });
    // On the field, for its InputMethod events, which tell eventFilter whether a composition is in
    // progress.
    m_field->installEventFilter(this);
    refreshMode();
    m_emptyText->setVisible(m_model.results().isEmpty());
    refreshSelection();
}

// Takes the application-wide filter away when the view goes while still shown.
CommandPaletteView::~CommandPaletteView()
{
    if (m_monitoring)
        qApp->removeEventFilter(this);
}

// The frame's margin of 1 keeps the panel's border clear; the list takes all height the search
// row, the dividers and the 34-pixel hint strip leave.
void CommandPaletteView::buildLayout()
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto *search = new QHBoxLayout;
    search->setContentsMargins(16, 14, 16, 14);
    search->setSpacing(8);
    m_modeSymbol = new QLabel;
    m_modeSymbol->setObjectName(QStringLiteral("paletteModeSymbol"));
    m_modeSymbol->setFixedWidth(18);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("paletteField"));
    m_field->setFrame(false);
    m_field->setFont(sizedFont(m_field->font(), 12));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_movingText = new QLabel;
    m_movingText->setObjectName(QStringLiteral("paletteMovingText"));
    m_movingText->setTextFormat(Qt::PlainText);
    m_movingText->setFont(sizedFont(m_movingText->font(), 9));
    m_movingText->setForegroundRole(QPalette::PlaceholderText);
    search->addWidget(m_modeSymbol);
    search->addWidget(m_field, 1);
    search->addWidget(m_movingText);
    layout->addLayout(search);
    layout->addWidget(divider());

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("paletteList"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new PaletteRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Needed for entered to fire on hover, with no button down.
    m_list->setMouseTracking(true);
    // No focus keeps typing in the field; no selection, since the selected row is drawn from the
    // model's SelectedRole, not the view's own selection.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are as wide as the list; a long title or path is shortened instead.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContentsMargins(6, 6, 6, 6);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A child of the list in a layout of its own, so it is centred over the list's area and takes
    // no room in the panel.
    m_emptyText = new QLabel(Core::localizedText(QStringLiteral("一致するコマンドがありません"),
                                                 QStringLiteral("No matching commands")),
                             m_list);
    m_emptyText->setObjectName(QStringLiteral("paletteEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setForegroundRole(QPalette::PlaceholderText);
    auto *listLayout = new QVBoxLayout(m_list);
    listLayout->addWidget(m_emptyText);
    layout->addWidget(m_list, 1);
    layout->addWidget(divider());

    m_hints = new QWidget;
    m_hints->setObjectName(QStringLiteral("paletteHints"));
    m_hints->setFixedHeight(34);
    auto *hints = new QHBoxLayout(m_hints);
    hints->setContentsMargins(16, 0, 16, 0);
    hints->setSpacing(14);
    // The stretch is item 0 of this layout; refreshHints keeps it and replaces all after it, so
    // the hints sit at the trailing end.
    hints->addStretch(1);
    layout->addWidget(m_hints);
}

// The static_cast holds because buildLayout installs a PaletteRowDelegate; the mode symbol takes
// the new colour only at the next refreshMode.
void CommandPaletteView::setAccentColor(const QColor &color)
{
    m_accent = color;
    static_cast<PaletteRowDelegate *>(m_list->itemDelegate())->accent = color;
    m_list->viewport()->update();
}

void CommandPaletteView::refreshMode()
{
    const bool moving = m_model.isMoving();
    // Moving files: the accent, or Highlight when none is set; searching: PlaceholderText.
    const QColor tint = moving
                            ? (m_accent.isValid() ? m_accent : palette().color(QPalette::Highlight))
                            : palette().color(QPalette::PlaceholderText);
    const qreal ratio = devicePixelRatioF();
    // A search glass: the command key's sign means nothing on a keyboard that says Ctrl.
    const QString name =
        moving ? QStringLiteral("arrow.right.doc.on.clipboard") : QStringLiteral("magnifyingglass");
    // Rendered in device pixels, 32 by 32 at a ratio of 2, then marked with the ratio so it is
    // drawn 16 logical pixels wide.
    QImage symbol = Core::symbolImage(name, tint, QSize(16, 16) * ratio);
    m_modeSymbol->setProperty("symbol", name);
    symbol.setDevicePixelRatio(ratio);
    m_modeSymbol->setPixmap(QPixmap::fromImage(symbol));
    m_field->setPlaceholderText(
        moving ? Core::localizedText(QStringLiteral("移動先のフォルダを検索"),
                                     QStringLiteral("Search for a destination folder"))
               : Core::localizedText(QStringLiteral("コマンド・フォルダ・ファイルを検索"),
                                     QStringLiteral("Search commands, folders, and files")));
    const QList<QUrl> &files = m_model.movingFiles();
    m_movingText->setVisible(moving);
    // One file shows its last path section, "/a/b/report.pdf" giving "report.pdf"; several show a
    // count such as "3 items". The label is hidden when not moving, whatever text it keeps.
    if (files.size() == 1)
        m_movingText->setText(
            Core::shownName(Core::UrlPath::fromUrl(files.first()).section(QLatin1Char('/'), -1)));
    else if (moving)
        m_movingText->setText(Core::localizedCount(QStringLiteral("{0} 項目"),
                                                   QStringLiteral("{0} item"),
                                                   QStringLiteral("{0} items"), files.size()));
}

// Deletes every hint after the stretch, widget and layout item both, then adds one for Return and,
// if the entry has a second action, one for Ctrl+Return; with nothing selected only the stretch
// stays.
void CommandPaletteView::refreshHints()
{
    auto *layout = static_cast<QHBoxLayout *>(m_hints->layout());
    while (layout->count() > 1) {
        QLayoutItem *item = layout->takeAt(1);
        delete item->widget();
        delete item;
    }
    const std::optional<PaletteCommand> entry = m_model.selectedCommand();
    if (!entry)
        return;
    layout->addWidget(hint(QStringLiteral("↵"), entry->primaryLabel));
    if (entry->secondaryLabel)
        layout->addWidget(hint(QStringLiteral("Ctrl+↵"), *entry->secondaryLabel));
}

// The viewport is repainted because the highlight is painted from SelectedRole; it scrolls only
// when a command is selected.
void CommandPaletteView::refreshSelection()
{
    refreshHints();
    m_list->viewport()->update();
    if (m_model.selectedCommand())
        m_list->scrollTo(m_rows->index(m_model.selected()),
                         m_hovering ? QAbstractItemView::EnsureVisible
                                    : QAbstractItemView::PositionAtCenter);
}

void CommandPaletteView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The field takes the focus each time the panel shows.
    m_field->setFocus(Qt::OtherFocusReason);
    // The flag keeps installing and removing the application filter paired across shows, hides and
    // the destructor.
    if (!m_monitoring) {
        qApp->installEventFilter(this);
        m_monitoring = true;
    }
}

void CommandPaletteView::hideEvent(QHideEvent *event)
{
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        m_monitoring = false;
    }
    QFrame::hideEvent(event);
}

bool CommandPaletteView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::InputMethod) {
        // A non-empty preedit string means a composition is under way; false lets the field still
        // get the event.
        m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A composition in progress owns every key: Return commits it, the arrows and Escape
    // act in the input method.
    if (m_composing || paletteKey(key) == PaletteKey::None)
        return false;
    // Accepting the override makes Qt hand the key to the focus widget as a key press, which comes
    // back here for handleKey.
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken before any shortcut of the menus (Ctrl+Return inserts a path there).
        event->accept();
        return true;
    }
    return handleKey(key);
}

// True consumes the key. Any Return with Ctrl runs the second action; others, Shift+Return among
// them, run the first.
bool CommandPaletteView::handleKey(QKeyEvent *event)
{
    switch (paletteKey(event)) {
    case PaletteKey::Return:
        if (event->modifiers() & Qt::ControlModifier)
            m_model.executeSelectedSecondary();
        else
            m_model.executeSelected();
        return true;
    case PaletteKey::Escape:
        // Escape first leaves moving mode; only outside it does it call onClose, which the overlay
        // sets to close itself.
        if (m_model.isMoving())
            m_model.reset();
        else
            m_model.onClose();
        return true;
    case PaletteKey::Up:
        // One row up or down; what happens at either end is the model's to decide.
        m_model.moveSelection(-1);
        return true;
    case PaletteKey::Down:
        m_model.moveSelection(+1);
        return true;
    case PaletteKey::None:
        break;
    }
    // Keys the palette does not take go on to their widget.
    return false;
}

} // namespace Palette::Ui
