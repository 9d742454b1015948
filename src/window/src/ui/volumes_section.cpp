/*
 * A sidebar widget that lists mounted volumes under a collapsible header. The volume source's
 * volumesChanged signal calls refresh, which copies the mounted volumes into m_volumes and calls
 * rebuildRows; that call deletes every row and builds them again. The collapsed flag lives only in
 * the user defaults: a header click writes the inverted flag, and the observer on that setting
 * does the rebuild. Language and palette changes also rebuild, because texts and icon colours are
 * fixed when a row is made. Ejecting goes through the source and refreshes again when its callback
 * runs.
 */
#include "ui/volumes_section.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/user_defaults.h"
#include "platform/sound.h"
#include "ui/symbol_icons.h"
#include "ui/window_settings.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Window::Ui {

namespace {

// The section's chevron and eject symbols are drawn smaller than a row's volume symbol.
constexpr QSize smallSymbolSize{10, 10};

// The button is created without a parent and is reparented when a layout adds it.
QToolButton *flatButton(QWidget *parent = nullptr)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

VolumesSection::VolumesSection(Platform::Volumes &volumes, Core::UserDefaults &defaults,
                               Platform::Sound &sound, QWidget *parent)
    : QWidget(parent), m_source(volumes), m_defaults(defaults), m_sound(sound),
      m_header(flatButton()), m_rows(new QWidget), m_rowLayout(new QVBoxLayout(m_rows))
{
    setObjectName(QStringLiteral("volumesSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    m_header->setObjectName(QStringLiteral("volumesHeader"));
    // With text beside the icon, right-to-left puts the chevron after the title.
    m_header->setLayoutDirection(Qt::RightToLeft); // the chevron after the title
    m_header->setIconSize(smallSymbolSize);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = m_header->font();
    bold.setPixelSize(11);
    bold.setWeight(QFont::DemiBold);
    m_header->setFont(bold);
    connect(m_header, &QToolButton::clicked, this,
            [this] { Settings::volumesSectionCollapsed.write(m_defaults, !isCollapsed()); });
    layout->addWidget(m_header);

    m_rowLayout->setContentsMargins(0, 0, 0, 4);
    m_rowLayout->setSpacing(0);
    layout->addWidget(m_rows);

    // Until volumesChanged arrives or refresh is called, m_volumes stays empty.
    connect(&m_source, &Platform::Volumes::volumesChanged, this, &VolumesSection::refresh);
    m_defaults.observe(Settings::volumesSectionCollapsed.name(), this, [this] { rebuildRows(); });
    // With m_volumes still empty, this first rebuild hides the whole section.
    rebuildRows();
}

void VolumesSection::changeEvent(QEvent *event)
{
    // Texts and icon colours are read once when the rows are built, so either change needs a full
    // rebuild.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuildRows();
    QWidget::changeEvent(event);
}

bool VolumesSection::isCollapsed() const
{
    return Settings::volumesSectionCollapsed.read(m_defaults);
}

void VolumesSection::refresh()
{
    // The rows and their context menus read from this copy until the next refresh replaces it.
    m_volumes = m_source.mountedVolumes();
    rebuildRows();
}

void VolumesSection::rebuildRows()
{
    // The header is still updated while the section is hidden, so it is correct once a volume
    // appears.
    setVisible(!m_volumes.isEmpty());
    const bool collapsed = isCollapsed();
    const QColor ink = palette().color(QPalette::PlaceholderText);
    m_header->setText(Core::localizedText(QStringLiteral("場所"), QStringLiteral("Locations")));
    m_header->setIcon(symbolIcon(
        collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), ink));
    m_header->setToolTip(collapsed
                             ? Core::localizedText(QStringLiteral("クリックで場所の一覧を開く"),
                                                   QStringLiteral("Click to show locations"))
                             : Core::localizedText(QStringLiteral("クリックで折りたたむ"),
                                                   QStringLiteral("Click to collapse")));
    // takeAt(0) returns null once the layout is empty; deleting each row widget also deletes its
    // buttons.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // When collapsed, the rows stay deleted and hidden; expanding rebuilds them from m_volumes.
    m_rows->setVisible(!collapsed);
    if (collapsed)
        return;
    for (const Platform::Volume &volume : std::as_const(m_volumes))
        m_rowLayout->addWidget(makeRow(volume));
}

QWidget *VolumesSection::makeRow(const Platform::Volume &volume)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("volumeRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QColor ink = palette().color(QPalette::WindowText);
    QToolButton *open = flatButton();
    open->setIcon(symbolIcon(volume.symbolName(), ink));
    open->setText(Core::plainButtonText(volume.displayName()));
    open->setToolTip(Core::plainToolTip(Core::isolatedPath(volume.rootPath)));
    open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The lambdas capture the root as a copy, because refresh replaces the list that volume refers
    // to.
    const QString root = volume.rootPath;
    connect(open, &QToolButton::clicked, this, [this, root] { Q_EMIT openRequested(root); });
    layout->addWidget(open);
    if (volume.canEject) {
        QToolButton *eject = flatButton();
        eject->setObjectName(QStringLiteral("ejectButton"));
        eject->setIcon(
            symbolIcon(QStringLiteral("eject.fill"), palette().color(QPalette::PlaceholderText)));
        eject->setIconSize(smallSymbolSize);
        eject->setToolTip(Core::localizedText(QStringLiteral("取り出し"), QStringLiteral("Eject")));
        // this-> is needed because the local button named eject hides the member function.
        connect(eject, &QToolButton::clicked, this, [this, root] { this->eject(root); });
        layout->addWidget(eject);
    }
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    open->setContextMenuPolicy(Qt::CustomContextMenu);
    // volume is copied into the lambda, and the click position is mapped from the open button to
    // screen coordinates.
    auto menu = [this, volume, open](const QPoint &pos) {
        showContextMenu(volume, open->mapToGlobal(pos));
    };
    connect(open, &QWidget::customContextMenuRequested, this, menu);
    return row;
}

void VolumesSection::showContextMenu(const Platform::Volume &volume, const QPoint &globalPos)
{
    // exec blocks until the menu closes; the chosen action's lambda runs with this section as its
    // context.
    QMenu menu(this);
    const QString root = volume.rootPath;
    menu.addAction(Core::localizedText(QStringLiteral("ファイルマネージャで表示"),
                                       QStringLiteral("Reveal in File Manager")),
                   this, [this, root] { Q_EMIT revealRequested(root); });
    if (volume.canEject)
        menu.addAction(Core::localizedText(QStringLiteral("取り出し"), QStringLiteral("Eject")),
                       this, [this, root] { eject(root); });
    menu.exec(globalPos);
}

// A volume in use stays listed and the beep tells the user; the list is read again in
// any case, and once more when the unmount is announced.
void VolumesSection::eject(const QString &rootPath)
{
    // The callback may run after the section is gone. The QPointer turns the refresh into a no-op
    // then, while the sound pointer refers to the shared Sound and not to a member.
    QPointer<VolumesSection> self(this);
    m_source.eject(rootPath, [self, sound = &m_sound](bool ejected) {
        // A failed eject beeps whether or not the section still exists.
        if (!ejected)
            sound->beep();
        if (self)
            self->refresh();
    });
}

} // namespace Window::Ui
