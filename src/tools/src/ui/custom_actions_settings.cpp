/*
 * Builds the settings page for the user's own commands: a help text, then either a scrolling list
 * of cards (name, command, warning, delete button) or an empty notice, then an add button and a
 * hint. Edits in a card go straight to the store through its setters, and the store's
 * actionsChanged signal comes back to storeChanged. storeChanged remakes every card when the ids
 * differ in count or order, and otherwise only updates the texts that changed. Removal is queued
 * to the next event-loop turn, so the card whose button was clicked is not rebuilt inside its own
 * click. retranslate sets every text, the cards' included, and runs at construction, after each
 * rebuild and on a language change.
 */
#include "custom_actions_settings.h"

#include "core/localized_text.h"
#include "core/monospaced_font.h"
#include "core/opening.h"
#include "tools/custom_action_check.h"
#include "tools/custom_actions_settings.h"
#include "tools/custom_actions_store.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace Tools {

// The page keeps a reference to the store, so the store must outlive the returned widget.
QWidget *makeCustomActionsSettings(CustomActionsStore &store, QWidget *parent)
{
    return new Ui::CustomActionsSettings(store, parent);
}

} // namespace Tools

namespace Tools::Ui {

namespace {

// A card's ground: the text colour, faint, in a rounded rectangle.
class CardFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Paints only the faint rounded ground; the card's children draw over it. Antialiasing keeps
    // the 8-pixel corners smooth.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ground = palette().color(QPalette::WindowText);
        ground.setAlphaF(0.04f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, ground);
    }
};

// The help texts are a little smaller than the body text: 12 and 11 points beside a body
// of 13 in the desktop's own proportions.
QLabel *helpLabel(QWidget *parent, qreal pointSize)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // The placeholder role gives the help texts the same dim colour as empty-field hints.
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    // Scales relative to the widget's own font: with a 10-point body, a size of 12 gives 10 × 12 /
    // 13 ≈ 9.2 points.
    font.setPointSizeF(font.pointSizeF() * pointSize / 13.0);
    label->setFont(font);
    return label;
}

QIcon symbolIcon(const QWidget &widget, const QString &name)
{
    const QImage image =
        Core::symbolImage(name, widget.palette().color(QPalette::ButtonText), QSize(32, 32));
    // A symbol that yields no image gives an empty icon, so the button shows only its text.
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

CustomActionsSettings::CustomActionsSettings(CustomActionsStore &store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("customActionsSettings"));
    setMinimumHeight(320);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    m_intro = helpLabel(this, 12);
    layout->addWidget(m_intro);

    // Page 0 is the card scroll and page 1 the empty notice; rebuildCards picks them by these
    // indexes, so the order of addWidget calls matters.
    m_body = new QStackedWidget(this);
    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The cards lie on the page itself, not on a ground of the scroll area's own.
    scroll->viewport()->setAutoFillBackground(false);
    m_cardList = new QWidget(scroll);
    m_cardLayout = new QVBoxLayout(m_cardList);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(10);
    // The trailing stretch keeps the cards at the top; rebuildCards inserts each card just before
    // it.
    m_cardLayout->addStretch(1);
    scroll->setWidget(m_cardList);
    m_cardList->setAutoFillBackground(false); // setWidget turned it on
    m_body->addWidget(scroll);
    m_empty = new QLabel(m_body);
    m_empty->setObjectName(QStringLiteral("customActionsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    auto *addRow = new QHBoxLayout;
    m_add = new QPushButton(symbolIcon(*this, QStringLiteral("plus")), QString(), this);
    m_add->setObjectName(QStringLiteral("customActionAdd"));
    addRow->addWidget(m_add);
    addRow->addStretch();
    layout->addLayout(addRow);
    m_hint = helpLabel(this, 11);
    m_hint->setObjectName(QStringLiteral("customActionsHint"));
    layout->addWidget(m_hint);

    connect(m_add, &QPushButton::clicked, this, &CustomActionsSettings::addAction);
    connect(&m_store, &CustomActionsStore::actionsChanged, this,
            &CustomActionsSettings::storeChanged);
    retranslate();
    // Builds the first set of cards from what the store holds already; later sets come through
    // storeChanged.
    rebuildCards();
}

void CustomActionsSettings::addAction()
{
    m_store.add();
    // The new card is the last: its name is ready to be typed over.
    if (!m_cards.isEmpty()) {
        m_cards.back().name->setFocus();
        m_cards.back().name->selectAll();
    }
}

void CustomActionsSettings::storeChanged()
{
    const QList<Core::CustomAction> &actions = m_store.actions();
    // Any difference in count, id or order remakes every card: actions [a, b] against cards [a, b]
    // only update texts, while [b, a] rebuilds.
    bool sameCards = actions.size() == m_cards.size();
    for (qsizetype i = 0; sameCards && i < actions.size(); ++i)
        sameCards = actions[i].id == m_cards[i].id;
    if (!sameCards)
        return rebuildCards();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // The field being typed in already holds the store's text, so the comparison skips it and
        // its cursor stays put.
        if (m_cards[i].name->text() != actions[i].name)
            m_cards[i].name->setText(actions[i].name);
        if (m_cards[i].command->text() != actions[i].command)
            m_cards[i].command->setText(actions[i].command);
        // The warning is worked out again from each command field, whether or not its text
        // changed.
        showWarning(m_cards[i]);
    }
}

void CustomActionsSettings::showWarning(const Card &card)
{
    const QString warning = secondParseWarning(card.command->text());
    card.warning->setText(warning);
    // An empty warning hides the label, so a plain command leaves no gap.
    card.warning->setVisible(!warning.isEmpty());
}

void CustomActionsSettings::rebuildCards()
{
    for (const Card &card : std::as_const(m_cards)) {
        // Taking the frame off its parent removes it from view and layout at once; deleteLater
        // holds its destruction until control is back in the event loop.
        card.frame->setParent(nullptr);
        card.frame->deleteLater();
    }
    m_cards.clear();
    for (const Core::CustomAction &action : m_store.actions()) {
        Card card = makeCard(action.id);
        card.name->setText(action.name);
        card.command->setText(action.command);
        // count() - 1 is the position of the trailing stretch, so cards keep the store's order
        // above it.
        m_cardLayout->insertWidget(m_cardLayout->count() - 1, card.frame);
        m_cards.append(card);
    }
    // New cards have no placeholders, tooltip or warning until retranslate gives them these.
    retranslate();
    m_body->setCurrentIndex(m_cards.isEmpty() ? 1 : 0);
}

CustomActionsSettings::Card CustomActionsSettings::makeCard(const QString &id)
{
    Card card;
    card.id = id;
    card.frame = new CardFrame(m_cardList);
    card.frame->setObjectName(QStringLiteral("customActionCard"));
    // Maximum vertical policy keeps each card at its own height instead of spreading into the
    // scroll area.
    card.frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(card.frame);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    auto *top = new QHBoxLayout;
    card.name = new QLineEdit(card.frame);
    card.name->setObjectName(QStringLiteral("customActionName"));
    card.remove =
        new QPushButton(symbolIcon(*this, QStringLiteral("minus.circle")), QString(), card.frame);
    card.remove->setObjectName(QStringLiteral("customActionDelete"));
    card.remove->setFlat(true);
    top->addWidget(card.name, 1);
    top->addWidget(card.remove);
    column->addLayout(top);
    card.command = new QLineEdit(card.frame);
    card.command->setObjectName(QStringLiteral("customActionCommand"));
    card.command->setFont(Core::monospacedFont());
    column->addWidget(card.command);
    card.warning = helpLabel(card.frame, 11);
    card.warning->setObjectName(QStringLiteral("customActionWarning"));
    // The warning takes the full text colour rather than the dim one helpLabel gives, so it stands
    // apart from the hints.
    card.warning->setForegroundRole(QPalette::WindowText);
    card.warning->setVisible(false);
    column->addWidget(card.warning);
    // Tab goes from the name to the command; the delete button comes last, so that typing
    // on from the name never lands on it.
    setTabOrder(card.name, card.command);
    setTabOrder(card.command, card.remove);

    // textEdited fires only for the user's typing, not for setText, so storeChanged writing a
    // field never echoes back into the store. The lambdas carry the id, not a position, so they
    // reach the right action after others come or go.
    connect(card.name, &QLineEdit::textEdited, this,
            [this, id](const QString &text) { m_store.setName(id, text); });
    connect(card.command, &QLineEdit::textEdited, this,
            [this, id](const QString &text) { m_store.setCommand(id, text); });
    // The store's change rebuilds the cards, this one included: it goes on the next turn.
    connect(card.remove, &QPushButton::clicked, this, [this, id] {
        QMetaObject::invokeMethod(
            this, [this, id] { m_store.remove(id); }, Qt::QueuedConnection);
    });
    return card;
}

void CustomActionsSettings::changeEvent(QEvent *event)
{
    // Retranslating before the base call is harmless: the base handler does not touch these texts.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void CustomActionsSettings::retranslate()
{
    using Core::localizedText;
    m_intro->setText(localizedText(
        QStringLiteral("選択したファイルに実行する自分のコマンドを登録できます。右クリックの「クイ"
                       "ックアクション」とコマンドパレットに並びます。"),
        QStringLiteral("Add your own commands to run on the selected files. They appear under "
                       "Quick Actions in the context menu and in the command palette.")));
    m_empty->setText(
        localizedText(QStringLiteral("アクションはまだありません。「＋」で追加してください。"),
                      QStringLiteral("No actions yet. Add one with +.")));
    m_add->setText(localizedText(QStringLiteral("追加"), QStringLiteral("Add")));
    m_hint->setText(localizedText(
        QStringLiteral(
            "コマンド内の {files} が選択ファイルのパスに置き換わります（無ければ末尾に付き"
            "ます）。実行フォルダは表示中のフォルダです。"),
        QStringLiteral("{files} in the command is replaced with the paths of the selected files "
                       "(appended at the end if omitted). The command runs in the folder you are "
                       "viewing.")));
    for (const Card &card : std::as_const(m_cards)) {
        card.name->setPlaceholderText(localizedText(QStringLiteral("名前（例: WebP に変換）"),
                                                    QStringLiteral("Name (e.g. Convert to WebP)")));
        card.command->setPlaceholderText(
            localizedText(QStringLiteral("コマンド（例: cwebp {files} -o 変換後.webp）"),
                          QStringLiteral("Command (e.g. cwebp {files} -o output.webp)")));
        card.remove->setToolTip(localizedText(QStringLiteral("このアクションを削除"),
                                              QStringLiteral("Delete this action")));
        // Each card's warning is refreshed here too, which is how cards from rebuildCards get
        // theirs.
        showWarning(card);
    }
}

} // namespace Tools::Ui
