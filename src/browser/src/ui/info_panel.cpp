/*
 * A dialog showing one file item's details. It shows a header with icon, name and kind, a grid of
 * facts, an EXIF grid shown only when there are rows, an optional "open with" section, and a
 * button row. InfoPanelModel holds the item and loads its details after the widgets exist; its
 * factsChanged and applicationsChanged signals refill the grids and the application menu. Hooks
 * let the caller supply icons, reveal, beep, confirmation and application choosing, and built-in
 * dialogs are used when those last two are absent. informationPresenter builds the model's
 * services and the hooks from BrowserServices. It returns a factory that opens the panel
 * window-modal, centred over its host window.
 */
#include "ui/info_panel.h"

#include "browser/browser_widget.h"
#include "browser/file_browser_view.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/open_with.h"
#include "core/opening.h"
#include "core/window_placement.h"
#include "ui/plain_text.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Browser::Ui {

namespace {

QString text(const char16_t *ja, const char *en, const QString &first = {})
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en), first);
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *secondaryLabel(const QString &content)
{
    QLabel *label = plainLabel(content);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

void fillGrid(QGridLayout *grid, const QList<InfoRow> &rows)
{
    // Each old row's widgets and layout items are deleted before refilling, so repeated refreshes
    // do not stack rows.
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < rows.size(); ++i) {
        QLabel *label = secondaryLabel(rows[i].label);
        // Labels sit right-aligned at the top, next to the first line of a value that wraps.
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QLabel *value = plainLabel(rows[i].value);
        value->setObjectName(QStringLiteral("infoValue"));
        // A value starts where the interface's lines start, whatever direction its own
        // text has: a path or a date written left to right would otherwise stand at the
        // far left of a right-to-left sheet, beside sizes that stand at the right.
        value->setAlignment(Qt::AlignAbsolute | Qt::AlignTop |
                            (Core::isRightToLeftApplied() ? Qt::AlignRight : Qt::AlignLeft));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        grid->addWidget(label, i, 0);
        grid->addWidget(value, i, 1);
    }
}

QGridLayout *factsGrid()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // Only the value column stretches, so labels keep their natural width.
    grid->setColumnStretch(1, 1);
    return grid;
}

bool confirmWithBox(QWidget *parent, const QString &message, const QString &details)
{
    // The message serves as both the window title and the main text.
    QMessageBox box(QMessageBox::Information, message, message, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(details);
    QPushButton *change = box.addButton(text(u"すべて変更", "Change All"), QMessageBox::AcceptRole);
    box.addButton(text(u"キャンセル", "Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(change);
    box.exec();
    // Only the Change All button confirms. Cancel, Escape or closing the box all give false.
    return box.clickedButton() == change;
}

std::optional<Platform::DesktopApplication>
chooseFromList(QWidget *parent, const QString &message,
               const QList<Platform::DesktopApplication> &apps)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(message);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(plainLabel(message));
    auto *list = new QListWidget;
    for (const Platform::DesktopApplication &app : apps)
        list->addItem(Core::OpenWith::applicationDisplayName(app));
    // The first application is preselected so that Choose works at once. With no applications the
    // row stays −1 and nothing is returned.
    if (!apps.isEmpty())
        list->setCurrentRow(0);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(text(u"選択", "Choose"), QDialogButtonBox::AcceptRole);
    buttons->addButton(text(u"キャンセル", "Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    // List rows are in the same order as apps, so the row indexes apps directly.
    return apps.value(list->currentRow());
}

} // namespace

InfoPanel::InfoPanel(Core::FileItem item, InfoPanelModel::Services services, Hooks hooks,
                     QWidget *parent)
    : QDialog(parent), m_model(new InfoPanelModel(std::move(item), std::move(services), this)),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("infoPanel"));
    // The width is fixed, and fitHeight sets the height.
    setFixedWidth(panelWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 20, 20, 20);
    m_layout->setSpacing(16);
    m_layout->addWidget(header());
    m_layout->addWidget(divider());
    m_facts = factsGrid();
    m_layout->addLayout(m_facts);
    m_exif = new QWidget;
    auto *exifLayout = new QVBoxLayout(m_exif);
    exifLayout->setContentsMargins(0, 0, 0, 0);
    exifLayout->setSpacing(16);
    exifLayout->addWidget(divider());
    m_exifGrid = factsGrid();
    exifLayout->addLayout(m_exifGrid);
    m_layout->addWidget(m_exif);
    if (m_model->showsOpenWith()) {
        m_layout->addWidget(divider());
        m_layout->addWidget(openWithSection());
    }
    m_layout->addWidget(divider());
    m_layout->addWidget(buttonRow());
    connect(m_model, &InfoPanelModel::factsChanged, this, &InfoPanel::refreshFacts);
    connect(m_model, &InfoPanelModel::applicationsChanged, this, &InfoPanel::refreshApplications);
    // retranslate sets the texts and refills the sections, so it needs every widget created first.
    // The model loads only after the signals are connected, so its results reach the panel.
    retranslate();
    m_model->load();
}

// The sheet has a window of its own, where the main window's Close Tab never reaches:
// Ctrl+W closes the sheet, as it closes every other window.
void InfoPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Close) ||
        event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_W)) {
        event->accept();
        // Rejecting closes the sheet the same way Escape does.
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InfoPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

// A window's layout keeps the window above its minimum size, which leaves out the
// height of rows that wrap (a long location, a note): the sheet takes the height its
// content needs whenever its layout changes, in whatever language, so that no row is
// squeezed below its text.
bool InfoPanel::event(QEvent *event)
{
    // The base class handles the event first, so the layout has settled before the height is
    // measured.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void InfoPanel::fitHeight()
{
    // The height is computed for the fixed width, which counts wrapped rows. A non-positive result
    // is ignored, and an equal height causes no resize.
    const int needed = m_layout->totalHeightForWidth(width());
    if (needed > 0 && needed != height())
        resize(width(), needed);
}

void InfoPanel::retranslate()
{
    setWindowTitle(text(u"情報を見る", "Get Info"));
    m_kind->setText(m_model->kindText());
    // These pointers stay null when their sections were not built.
    if (m_openLabel)
        m_openLabel->setText(text(u"開く", "Open"));
    if (m_reveal)
        m_reveal->setText(text(u"ファイルマネージャで表示", "Show in File Manager"));
    m_close->setText(text(u"閉じる", "Close"));
    refreshFacts();
    refreshApplications();
}

QWidget *InfoPanel::header()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *icon = new QLabel;
    // Without a fileIcon hook the icon label stays empty, but its fixed size keeps the header's
    // shape.
    if (m_hooks.fileIcon)
        icon->setPixmap(
            m_hooks.fileIcon(m_model->item().path(), m_model->item().isDirectory()).pixmap(56, 56));
    icon->setFixedSize(56, 56);
    layout->addWidget(icon);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *name = plainLabel(Core::shownName(m_model->item().name()));
    name->setObjectName(QStringLiteral("infoName"));
    name->setWordWrap(true);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    names->addWidget(name);
    m_kind = secondaryLabel({});
    m_kind->setObjectName(QStringLiteral("infoKind"));
    names->addWidget(m_kind);
    layout->addLayout(names, 1);
    return row;
}

void InfoPanel::refreshFacts()
{
    fillGrid(m_facts, m_model->facts());
    fillGrid(m_exifGrid, m_model->exifRows());
    // The EXIF section, divider included, is hidden when the model has no EXIF rows.
    m_exif->setVisible(!m_model->exifRows().isEmpty());
}

QWidget *InfoPanel::openWithSection()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_openLabel = secondaryLabel({});
    row->addWidget(m_openLabel);
    m_openWith = new QToolButton;
    m_openWith->setObjectName(QStringLiteral("openWith"));
    m_openWith->setAutoRaise(true);
    m_openWith->setPopupMode(QToolButton::InstantPopup);
    m_openWith->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_openWith->setMenu(new QMenu(m_openWith));
    row->addWidget(m_openWith);
    row->addStretch(1);
    layout->addLayout(row);
    m_typeNote = plainLabel();
    m_typeNote->setObjectName(QStringLiteral("infoTypeNote"));
    m_typeNote->setWordWrap(true);
    QFont small = m_typeNote->font();
    // The note's font is 85% of the default. For example, 10 points becomes 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_typeNote->setFont(small);
    m_typeNote->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_typeNote);
    return section;
}

void InfoPanel::refreshApplications()
{
    // The panel was built without an "open with" section.
    if (!m_openWith)
        return;
    const auto &current = m_model->defaultApp();
    if (current) {
        m_openWith->setText(
            Core::plainButtonText(Core::OpenWith::applicationDisplayName(*current)));
        m_openWith->setIcon(m_hooks.applicationIcon ? m_hooks.applicationIcon(current->id)
                                                    : QIcon());
    } else {
        m_openWith->setText(text(u"既定のアプリケーションなし", "No default application"));
        m_openWith->setIcon(QIcon());
    }
    QMenu *menu = m_openWith->menu();
    // The menu is rebuilt on each refresh. Each action captures its application by value, so its
    // choice is unaffected by later rebuilds.
    menu->clear();
    for (const Platform::DesktopApplication &app : m_model->candidateApps()) {
        QAction *action =
            menu->addAction(Core::plainButtonText(Core::OpenWith::applicationDisplayName(app)));
        action->setCheckable(true);
        // A check mark shows the current default.
        action->setChecked(m_model->isDefaultApp(app.id));
        connect(action, &QAction::triggered, this, [this, app] { chooseApplication(app); });
    }
    menu->addSeparator();
    connect(menu->addAction(text(u"ほかのアプリケーションを選択…", "Choose Another Application…")),
            &QAction::triggered, this, &InfoPanel::chooseOtherApplication);
    const auto note = m_model->typeNote();
    m_typeNote->setText(note.value_or(QString()));
    m_typeNote->setVisible(note.has_value());
}

void InfoPanel::chooseApplication(const Platform::DesktopApplication &app)
{
    const InfoPanelModel::DefaultChange change = m_model->askToChangeDefault(app);
    // The model decides the step: Nothing ends quietly, Refuse beeps when a beep hook exists, and
    // Confirm asks the user.
    switch (change.step) {
    case InfoPanelModel::DefaultChange::Step::Nothing:
        return;
    case InfoPanelModel::DefaultChange::Step::Refuse:
        if (m_hooks.beep)
            m_hooks.beep();
        return;
    case InfoPanelModel::DefaultChange::Step::Confirm:
        break;
    }
    const bool confirmed = m_hooks.confirm
                               ? m_hooks.confirm(this, change.message, change.informativeText)
                               : confirmWithBox(this, change.message, change.informativeText);
    // A confirmed change that the model fails to make beeps.
    if (confirmed && !m_model->changeDefault(app) && m_hooks.beep)
        m_hooks.beep();
}

void InfoPanel::chooseOtherApplication()
{
    const QString message =
        text(u"「{0}」を開くアプリケーションを選択してください", "Choose an app to open “{0}”",
             Core::isolatedText(m_model->item().name()));
    QList<Platform::DesktopApplication> apps = m_model->allApplications();
    // The full list is offered sorted by name, ignoring case.
    std::sort(apps.begin(), apps.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    const auto chosen = m_hooks.chooseApplication ? m_hooks.chooseApplication(this, message, apps)
                                                  : chooseFromList(this, message, apps);
    // An application chosen here goes through the same confirmation as one picked from the menu.
    if (chosen)
        chooseApplication(*chosen);
}

QWidget *InfoPanel::buttonRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_hooks.reveal) {
        m_reveal = new QPushButton;
        // Only Close is the default button, so Enter closes the sheet rather than revealing the
        // file.
        m_reveal->setAutoDefault(false);
        connect(m_reveal, &QPushButton::clicked, this,
                [this] { m_hooks.reveal(m_model->item().path()); });
        layout->addWidget(m_reveal);
    }
    layout->addStretch(1);
    m_close = new QPushButton;
    m_close->setObjectName(QStringLiteral("infoClose"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_close);
    return row;
}

} // namespace Browser::Ui

namespace Browser::Ui {

Presenter informationPresenter(const BrowserServices &services)
{
    // The fourth service is left default-constructed.
    InfoPanelModel::Services model{
        services.fileSystem, services.items.applications, services.runInBackground, {}};
    InfoPanel::Hooks hooks;
    if (Core::FileIconCache *icons = services.fileIcons)
        hooks.fileIcon = [icons](const QString &path, bool isFolder) {
            return icons->icon(path, isFolder);
        };
    if (Platform::Applications *apps = services.items.applications)
        hooks.applicationIcon = [apps](const QString &id) { return apps->icon(id); };
    hooks.reveal = services.items.reveal;
    hooks.beep = services.beep;
    // The returned factory captures the services and hooks by value, and each call builds a new
    // panel. It returns nothing when the browser has no item to show.
    return [model, hooks](FileBrowserView &view, QWidget *host,
                          std::function<void()> done) -> QWidget * {
        if (!view.sheets().infoItem())
            return nullptr;
        auto *panel = new InfoPanel(*view.sheets().infoItem(), model, hooks, host);
        // The panel deletes itself once closed.
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowModality(Qt::WindowModal);
        // Left to the toolkit, the panel opened in the screen's corner in some openings:
        // it is placed over the middle of its window, wholly on the screen, its frame
        // taken to be as wide as the window's.
        if (const QWidget *window = host ? host->window() : nullptr; window && window->screen()) {
            panel->adjustSize();
            // The frame's extra size is the window's frame minus its client area. For example,
            // 1010×830 against 1000×800 adds 10×30 to the panel's size before centring.
            const QSize frameExtra = window->frameGeometry().size() - window->size();
            panel->move(Core::centredWindowFrame(panel->size() + frameExtra,
                                                 window->frameGeometry(),
                                                 window->screen()->availableGeometry())
                            .topLeft());
        }
        // The panel is the connection's context, so the connection ends with it; done runs once
        // the dialog finishes.
        QObject::connect(panel, &QDialog::finished, panel, [done] { done(); });
        // open() shows the window-modal panel and returns at once, so the caller gets the panel
        // while it is open.
        panel->open();
        return panel;
    };
}

} // namespace Browser::Ui
