/*
 * Builds a fixed-width modal sheet with a message editor and a stage-all checkbox, and turns a
 * click on Commit into commitRequested with the message and the checkbox state. refresh runs on
 * every edit of the message and every toggle of the checkbox. It enables Commit through
 * GitActions::canCommit and sets the explanation to match the checkbox. retranslate sets all texts
 * and ends in refresh, so the sheet is fully set up once the constructor has called it.
 */
#include "ui/commit_sheet.h"

#include "core/localized_text.h"
#include "core/monospaced_font.h"
#include "tools/git_actions.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace Tools::Ui {

namespace {

QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    // Plain text, so text set later is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Gives the label the placeholder colour, which marks it as secondary text.
void setSecondary(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

} // namespace

CommitSheet::CommitSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("commitSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    m_heading = plainLabel(QString());
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    layout->addWidget(m_heading);
    m_messageLabel = plainLabel(QString());
    setSecondary(m_messageLabel);
    layout->addWidget(m_messageLabel);
    // Widgets made without a parent are reparented to the sheet when the layout takes them.
    m_message = new QPlainTextEdit;
    m_message->setObjectName(QStringLiteral("commitMessage"));
    m_message->setFont(Core::monospacedFont());
    m_message->setFixedHeight(120);
    // Tab leaves the editor instead of typing a tab into the message.
    m_message->setTabChangesFocus(true);
    layout->addWidget(m_message);
    m_stageAll = new QCheckBox;
    m_stageAll->setObjectName(QStringLiteral("stageAll"));
    // Starts checked, so by default every change is staged before the commit.
    m_stageAll->setChecked(true);
    layout->addWidget(m_stageAll);
    m_explanation = plainLabel(QString());
    m_explanation->setWordWrap(true);
    setSecondary(m_explanation);
    layout->addWidget(m_explanation);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton;
    m_cancel->setObjectName(QStringLiteral("cancelCommit"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_commit = new QPushButton;
    m_commit->setObjectName(QStringLiteral("commitButton"));
    m_commit->setDefault(true);
    // Checks the message again before emitting, and emits before accept, so receivers run while
    // the sheet is still open.
    connect(m_commit, &QPushButton::clicked, this, [this] {
        if (!GitActions::canCommit(m_message->toPlainText()))
            return;
        Q_EMIT commitRequested(m_message->toPlainText(), m_stageAll->isChecked());
        accept();
    });
    buttons->addWidget(m_commit);
    layout->addLayout(buttons);
    // Return makes a new line in the message; Ctrl+Return commits from there too.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Goes through the button's click, so the shortcut and the button share one path and one
    // check.
    connect(shortcut, &QShortcut::activated, m_commit, &QPushButton::click);

    // Both inputs feed refresh: the message decides whether Commit is enabled, and the checkbox
    // decides the explanation.
    connect(m_message, &QPlainTextEdit::textChanged, this, &CommitSheet::refresh);
    connect(m_stageAll, &QCheckBox::toggled, this, &CommitSheet::refresh);
    retranslate();
    m_message->setFocus();
}

void CommitSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void CommitSheet::retranslate()
{
    using Core::localizedText;
    setWindowTitle(
        localizedText(QStringLiteral("変更をコミット"), QStringLiteral("Commit Changes")));
    // The heading copies the window title, so the title must be set first.
    m_heading->setText(windowTitle());
    m_messageLabel->setText(
        localizedText(QStringLiteral("コミットメッセージ"), QStringLiteral("Commit Message")));
    m_stageAll->setText(localizedText(QStringLiteral("すべての変更をステージしてからコミットする"),
                                      QStringLiteral("Stage all changes before committing")));
    m_cancel->setText(localizedText(QStringLiteral("キャンセル"), QStringLiteral("Cancel")));
    m_commit->setText(localizedText(QStringLiteral("コミット"), QStringLiteral("Commit")));
    // The explanation is made in refresh, so it is made again here in the new language.
    refresh();
}

void CommitSheet::refresh()
{
    m_commit->setEnabled(GitActions::canCommit(m_message->toPlainText()));
    m_explanation->setText(
        m_stageAll->isChecked()
            ? Core::localizedText(
                  QStringLiteral(
                      "作業ツリーの全変更（git add -A 相当）をステージしてコミットします。"),
                  QStringLiteral("Stages every change in the working tree (like git add -A) and "
                                 "commits."))
            : Core::localizedText(QStringLiteral("すでにステージ済みの変更だけをコミットします。"),
                                  QStringLiteral("Commits only what is already staged.")));
}

} // namespace Tools::Ui
