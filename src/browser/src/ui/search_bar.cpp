#include "ui/search_bar.h"

#include "browser/folder_search.h"
#include "ui/plain_text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace Browser::Ui {

namespace {

constexpr int fieldWidth = 200;
// Where the row has no room for the usual width, as beside the terminal in a narrow
// window, the field gives way down to this rather than slide under its neighbours.
constexpr int narrowestFieldWidth = 80;
// Beside the prompt: the field's frame and text margins, and the clear button's place.
constexpr int promptPadding = 40;

// A field that asks for room to show its whole prompt (searching the contents says so at
// length) and, where there is none, gives way down to the usual width.
class PromptField : public QLineEdit
{
public:
    QSize sizeHint() const override
    {
        QSize hint = QLineEdit::sizeHint();
        const int promptWidth = fontMetrics().horizontalAdvance(placeholderText()) + promptPadding;
        hint.setWidth(std::max({hint.width(), fieldWidth, promptWidth}));
        return hint;
    }
};

QToolButton *scopeButton(const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

SearchBar::SearchBar(FolderSearch &search, QWidget *parent)
    : QWidget(parent), m_search(search), m_field(new PromptField), m_scopes(new QButtonGroup(this)),
      m_status(plainLabel())
{
    setObjectName(QStringLiteral("searchBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 6, 2);
    layout->setSpacing(4);
    m_status->setObjectName(QStringLiteral("searchStatus"));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_status);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setMinimumWidth(narrowestFieldWidth);
    m_field->installEventFilter(this);
    layout->addWidget(m_field);
    m_scopes->addButton(scopeButton(QStringLiteral("searchScopeName")), int(FileSearchScope::Name));
    m_scopes->addButton(scopeButton(QStringLiteral("searchScopeContent")),
                        int(FileSearchScope::Content));
    for (QAbstractButton *button : m_scopes->buttons())
        layout->addWidget(button);

    // The clear button shows only with text, and making it reads its icon: it is made
    // with the first text rather than while the window is built.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty() && !m_field->isClearButtonEnabled())
            m_field->setClearButtonEnabled(true);
    });
    connect(m_field, &QLineEdit::textChanged, &m_search, &FolderSearch::setText);
    connect(m_scopes, &QButtonGroup::idClicked, this,
            [this](int id) { m_search.setScope(FileSearchScope(id)); });
    connect(&m_search, &FolderSearch::textChanged, this, &SearchBar::showText);
    connect(&m_search, &FolderSearch::scopeChanged, this, &SearchBar::showScope);
    connect(&m_search, &FolderSearch::statusChanged, this, &SearchBar::showStatus);
    connect(&m_search, &FolderSearch::presentedChanged, this, &SearchBar::present);
    retranslate();
    showText();
    showScope();
    showStatus();
}

void SearchBar::retranslate()
{
    showPrompt();
    m_scopes->button(int(FileSearchScope::Name))
        ->setText(FolderSearch::scopeTitle(FileSearchScope::Name));
    m_scopes->button(int(FileSearchScope::Content))
        ->setText(FolderSearch::scopeTitle(FileSearchScope::Content));
    showStatus();
}

void SearchBar::showText()
{
    // The model may change the text itself (a smart folder, a new folder clears it).
    if (m_field->text() != m_search.text())
        m_field->setText(m_search.text());
}

void SearchBar::showScope()
{
    m_scopes->button(int(m_search.scope()))->setChecked(true);
    showPrompt();
}

void SearchBar::showPrompt()
{
    m_field->setPlaceholderText(m_search.prompt());
    m_field->updateGeometry();
}
void SearchBar::showStatus()
{
    const QString status = m_search.statusText();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

void SearchBar::present()
{
    if (m_search.isPresented() && !m_field->hasFocus()) {
        m_field->setFocus(Qt::ShortcutFocusReason);
        m_field->selectAll();
    }
}

bool SearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            m_search.setPresented(true);
        else if (event->type() == QEvent::FocusOut)
            m_search.setPresented(false);
        else if (event->type() == QEvent::KeyPress)
            return leaveByKey(static_cast<QKeyEvent *>(event)->key());
    }
    return QWidget::eventFilter(watched, event);
}

bool SearchBar::leaveByKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        m_field->clear();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        break;
    default:
        return false;
    }
    Q_EMIT dismissed();
    return true;
}

void SearchBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace Browser::Ui
