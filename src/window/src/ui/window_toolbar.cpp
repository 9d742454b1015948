/*
 * Builds the window's toolbar from one set of actions, made in a fixed order: navigation buttons
 * that post named notifications in the toolbar's current window, an exclusive group of view-mode
 * actions and a hidden-files toggle that write user settings, and a reveal button that emits
 * revealRequested. Settings are never held here: observers on both settings call showSettings() to
 * check the matching actions again, so a change from any source shows. Text and icons are set
 * apart from construction and redone on language and palette changes. symbols() lists the same
 * symbol names paintIcons() uses, in button order, at a pixel size for a given screen.
 */
#include "ui/window_toolbar.h"

#include "app/app_settings.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "core/view_mode.h"
#include "ui/symbol_icons.h"
#include "ui/window_settings.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>

namespace Window::Ui {

namespace {

// Values outside the four cases fall through the switch and give an empty name.
QString symbolOf(Core::ViewMode mode)
{
    switch (mode) {
    case Core::ViewMode::Icon:
        return QStringLiteral("square.grid.2x2");
    case Core::ViewMode::List:
        return QStringLiteral("list.bullet");
    case Core::ViewMode::Column:
        return QStringLiteral("rectangle.split.3x1");
    case Core::ViewMode::Gallery:
        return QStringLiteral("square.on.square");
    }
    return {};
}

// The size of the toolbar's symbols, in points.
constexpr QSize symbolSize(16, 16);

} // namespace

WindowToolbar::WindowToolbar(Core::UserDefaults &defaults, Core::NotificationCenter &center,
                             QWidget *parent)
    : QToolBar(parent), m_defaults(defaults), m_center(center), m_viewModes(new QActionGroup(this))
{
    setObjectName(QStringLiteral("windowToolbar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(symbolSize);
    // The window is looked up when an action fires, so the command goes to whichever window holds
    // the toolbar then.
    auto post = [this](const QString &name) {
        return [this, name] { m_center.postIn(window(), name); };
    };

    // Actions start without text; retranslate() names them and paintIcons() gives them icons.
    m_back = addAction(QString());
    connect(m_back, &QAction::triggered, this, post(Core::Names::tessalineBack));
    m_forward = addAction(QString());
    connect(m_forward, &QAction::triggered, this, post(Core::Names::tessalineForward));
    m_up = addAction(QString());
    connect(m_up, &QAction::triggered, this, post(Core::Names::tessalineGoUp));
    addSeparator();

    m_viewModes->setExclusive(true);
    for (const Core::ViewMode mode : Core::allViewModes) {
        QAction *action = addAction(QString());
        action->setCheckable(true);
        // The raw value is later turned back into a mode with Core::viewMode and dereferenced, so
        // each raw value has to parse back.
        action->setData(Core::rawValue(mode));
        m_viewModes->addAction(action);
        // Triggering only writes the setting; the settings observer then runs showSettings(),
        // which checks the actions again.
        connect(action, &QAction::triggered, this,
                [this, mode] { App::Settings::viewMode.write(m_defaults, Core::rawValue(mode)); });
    }
    addSeparator();

    m_hidden = addAction(QString());
    m_hidden->setCheckable(true);
    connect(m_hidden, &QAction::triggered, this,
            [this](bool on) { App::Settings::showHiddenFiles.write(m_defaults, on); });
    m_reveal = addAction(QString());
    connect(m_reveal, &QAction::triggered, this, &WindowToolbar::revealRequested);

    // Observing both settings keeps this toolbar in step when another window or toolbar writes
    // them.
    m_defaults.observe(App::Settings::viewMode.name(), this, [this] { showSettings(); });
    m_defaults.observe(App::Settings::showHiddenFiles.name(), this, [this] { showSettings(); });
    // Text, icons and checked state are set once here; setState({}) applies a default-constructed
    // state until the window sends its own.
    retranslate();
    paintIcons();
    showSettings();
    setState({});
}

void WindowToolbar::retranslate()
{
    m_back->setText(Core::localizedText(QStringLiteral("戻る"), QStringLiteral("Back")));
    m_forward->setText(Core::localizedText(QStringLiteral("進む"), QStringLiteral("Forward")));
    m_up->setText(
        Core::localizedText(QStringLiteral("上の階層へ"), QStringLiteral("Enclosing Folder")));
    for (QAction *action : m_viewModes->actions()) {
        const auto mode = Core::viewMode(action->data().toString());
        // The title fills both the text and the "{0}" slot of the tooltip.
        action->setText(Core::title(*mode));
        action->setToolTip(Core::localizedText(QStringLiteral("{0}として表示"),
                                               QStringLiteral("as {0}"), Core::title(*mode)));
    }
    m_hidden->setText(Core::localizedText(QStringLiteral("隠しファイルを表示"),
                                          QStringLiteral("Show Hidden Files")));
    m_reveal->setText(Core::localizedText(QStringLiteral("ファイルマネージャで開く"),
                                          QStringLiteral("Open in File Manager")));
}

QList<Core::SymbolRequest> WindowToolbar::symbols(qreal devicePixelRatio)
{
    // Scales the point size to device pixels: a ratio of 2 gives 32 by 32, and 1.5 gives 24 by 24.
    const QSize pixels = symbolSize * devicePixelRatio;
    QList<Core::SymbolRequest> symbols;
    // Navigation, view-mode, hidden-files and reveal symbols, in the order the buttons stand.
    for (const char *name : {"chevron.backward", "chevron.forward", "chevron.up"})
        symbols.append({QString::fromLatin1(name), pixels});
    for (const Core::ViewMode mode : Core::allViewModes)
        symbols.append({symbolOf(mode), pixels});
    for (const char *name : {"eye", "arrow.up.forward.app"})
        symbols.append({QString::fromLatin1(name), pixels});
    return symbols;
}

// The symbols are drawn in the palette's text colour, so a theme change draws them anew.
void WindowToolbar::paintIcons()
{
    // Each icon is drawn in the palette's WindowText colour read at this moment.
    const QColor ink = palette().color(QPalette::WindowText);
    m_back->setIcon(symbolIcon(QStringLiteral("chevron.backward"), ink));
    m_forward->setIcon(symbolIcon(QStringLiteral("chevron.forward"), ink));
    m_up->setIcon(symbolIcon(QStringLiteral("chevron.up"), ink));
    for (QAction *action : m_viewModes->actions())
        action->setIcon(symbolIcon(symbolOf(*Core::viewMode(action->data().toString())), ink));
    m_hidden->setIcon(symbolIcon(QStringLiteral("eye"), ink));
    m_reveal->setIcon(symbolIcon(QStringLiteral("arrow.up.forward.app"), ink));
}

void WindowToolbar::changeEvent(QEvent *event)
{
    // Only language and palette changes are handled here; every event still reaches QToolBar
    // afterwards.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        paintIcons();
    QToolBar::changeEvent(event);
}

void WindowToolbar::setState(const ToolbarState &state)
{
    // Reveal is enabled with the navigation buttons; the view-mode and hidden-files actions are
    // never disabled here.
    m_back->setEnabled(state.canGoBack);
    m_forward->setEnabled(state.canGoForward);
    m_up->setEnabled(state.canGoUp);
    m_reveal->setEnabled(state.canReveal);
}

// A stored mode that matches none shows the list selected and stays stored as it is.
void WindowToolbar::showSettings()
{
    // An unparseable stored value falls back to List for display only; nothing is written back.
    const Core::ViewMode mode =
        Core::viewMode(App::Settings::viewMode.read(m_defaults)).value_or(Core::ViewMode::List);
    for (QAction *action : m_viewModes->actions())
        action->setChecked(action->data().toString() == Core::rawValue(mode));
    m_hidden->setChecked(App::Settings::showHiddenFiles.read(m_defaults));
}

} // namespace Window::Ui
