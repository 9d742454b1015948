/*
 * Shows a floating dialog that stays on top and lists the folders whose work can be resumed. Each
 * row has a checkbox that starts checked, the folder's name, its shortened path and the command
 * that would be typed again. Toggling a box tells `m_choice` about that path and refreshes the
 * resume button's text and enabled state. Accepting hands `m_choice.chosen()` to `onResume`, and
 * rejecting calls `onDismiss`. `present()` is the way in: it keeps to one panel at a time, then
 * sizes, centres and shows it. Content taller than the screen allows goes into a scroll area.
 */
#include "terminal/ui/resume_work_panel.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"

#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Terminal::Ui {
namespace {

// The content's fixed width. A scroll area adds the scroll bar's width on top of it, so the rows
// never get narrower when the panel scrolls.
constexpr int panelWidth = 520;
// Room left above and below a panel as tall as the screen.
constexpr int screenMargin = 80;

// The panel on screen, if any. `QPointer` turns null once the panel is destroyed, which
// `WA_DeleteOnClose` makes happen on close, so `present()` can open a new panel after the last one
// is gone.
QPointer<ResumeWorkPanel> s_current;

// Makes a dimmed label through the placeholder text role. Callers that show text from the disk
// also set it to plain text.
QLabel *secondaryLabel(const QString &text, int pointSize, bool wraps)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    label->setWordWrap(wraps);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The folder and the command come from the last run's terminals and the disk: each is
// shown as one line in its own direction, so that a line break or a direction override
// in a name can neither fake a line nor make the command read as another.
QString shownLine(const QString &text)
{
    return Core::isolatedText(Core::singleLineText(text));
}

// Puts the checkbox, aligned to the top, beside a column of three lines: name, path and command.
// The column takes all the stretch. Each label is plain text, so a name that looks like markup is
// shown as written.
QWidget *entryRow(const ResumeWorkEntry &entry, const QString &command, QCheckBox *box)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(shownLine(ResumeWorkChoice::folderName(entry.path)));
    QFont nameFont = name->font();
    nameFont.setPointSize(13);
    nameFont.setWeight(QFont::Medium);
    name->setFont(nameFont);
    texts->addWidget(name);
    auto *path =
        secondaryLabel(Core::isolatedPath(Core::singleLineText(
                           ResumeWorkChoice::abbreviatedPath(entry.path, QDir::homePath()))),
                       12, false);
    path->setTextFormat(Qt::PlainText);
    texts->addWidget(path);
    auto *typed = secondaryLabel(shownLine(command), 12, false);
    typed->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    typed->setFont(mono);
    texts->addWidget(typed);
    name->setTextFormat(Qt::PlainText);
    layout->addLayout(texts, 1);
    return row;
}

// The tallest the panel may be. For example, an available height of 1000 gives 920. When there is
// no screen at all, 820 is used.
int panelHeightLimit(QWidget *parent)
{
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() - screenMargin : 820;
}

} // namespace

ResumeWorkPanel::ResumeWorkPanel(QList<ResumeWorkEntry> entries, QSet<QString> userToolNames,
                                 OnResume onResume, std::function<void()> onDismiss,
                                 QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint),
      m_choice(std::move(entries))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Core::localizedText(QStringLiteral("前回の作業を再開"),
                                       QStringLiteral("Resume Previous Work")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *title = new QLabel(windowTitle());
    QFont titleFont = title->font();
    titleFont.setPointSize(13);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    column->addWidget(secondaryLabel(
        Core::localizedText(
            QStringLiteral("前回の終了時に、次のフォルダで作業が動いていました。選んだものを同じ"
                           "場所で開き直し、続きから始めます。"),
            QStringLiteral("The following folders had work running when you last quit. The ones "
                           "you select will reopen in the same place and pick up where they left "
                           "off.")),
        13, true));
    auto *list = new QVBoxLayout;
    list->setSpacing(8);
    // Each box reports only its later toggles to `m_choice`, keyed by the entry's path. The path
    // is captured by value because `entry` does not outlive the loop.
    for (const ResumeWorkEntry &entry : m_choice.entries()) {
        auto *box = new QCheckBox;
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this, path = entry.path](bool on) {
            m_choice.setSelected(path, on);
            refreshButton();
        });
        // The row shows the command as `resumeCommand` turns it, which is what resuming will type,
        // not the raw command that was saved.
        list->addWidget(
            entryRow(entry, ResumeWork::resumeCommand(entry.command, userToolNames), box));
    }
    column->addLayout(list);
    column->addWidget(secondaryLabel(
        Core::localizedText(
            QStringLiteral("再開はコマンドの打ち直しです。前回のプロセスそのものは戻りません。"),
            QStringLiteral("Resuming re-runs the command. The previous process itself cannot be "
                           "brought back.")),
        12, true));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *notNow = new QPushButton(
        Core::localizedText(QStringLiteral("今回はしない"), QStringLiteral("Not Now")));
    // `refreshButton()` needs `m_resume` to exist, so it runs only after the button is made, which
    // gives the button its first text and state.
    m_resume = new QPushButton;
    m_resume->setDefault(true);
    m_resume->setAutoDefault(true);
    notNow->setAutoDefault(false);
    buttons->addWidget(notNow);
    buttons->addWidget(m_resume);
    column->addLayout(buttons);
    refreshButton();

    // Esc rejects the dialog: the same as "Not Now".
    connect(notNow, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_resume, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::rejected, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss)
            onDismiss();
    });
    // The selection is read when the dialog is accepted, so it reflects every toggle up to that
    // moment. Either callback may be empty and is then skipped.
    connect(this, &QDialog::accepted, this, [this, onResume = std::move(onResume)] {
        if (onResume)
            onResume(m_choice.chosen());
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content->setFixedWidth(panelWidth);
    // The size hint is taken after the width is fixed, so the wrapped labels count at their real
    // height. For example, a hint of 900 against a limit of 820 gives a scroll area `panelWidth`
    // plus the scroll bar's width wide and 820 tall.
    const int limit = panelHeightLimit(parent);
    if (content->sizeHint().height() > limit) {
        auto *scroll = new QScrollArea;
        scroll->setWidget(content);
        scroll->setFixedSize(panelWidth + scroll->verticalScrollBar()->sizeHint().width(), limit);
        outer->addWidget(scroll);
    } else {
        outer->addWidget(content);
    }
}

// Called once at construction and again after every toggle, so the button's text and enabled state
// always follow the current selection.
void ResumeWorkPanel::refreshButton()
{
    m_resume->setText(m_choice.resumeButtonText());
    m_resume->setEnabled(m_choice.canResume());
}

ResumeWorkPanel *ResumeWorkPanel::present(QList<ResumeWorkEntry> entries,
                                          QSet<QString> userToolNames, OnResume onResume,
                                          std::function<void()> onDismiss, QWidget *parent)
{
    // Returns null when a panel is already open or there is nothing to resume, and callers must
    // handle that. In either case no callback ever runs.
    if (s_current || entries.isEmpty())
        return nullptr;
    auto *panel = new ResumeWorkPanel(std::move(entries), std::move(userToolNames),
                                      std::move(onResume), std::move(onDismiss), parent);
    s_current = panel;
    // The panel is sized first, so that `rect()` holds its final size when it is centred.
    panel->adjustSize();
    if (parent) {
        const QRect area = parent->screen()->availableGeometry();
        // Centred on the available area of the parent's screen. Without a parent, the window
        // system places it.
        panel->move(area.center() - panel->rect().center());
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
    return panel;
}

} // namespace Terminal::Ui
