/*
 * Hosts one terminal view per folder in a stacked widget, under a header with a focus mark, a pin,
 * the folder's name, a Follow button, a badge for terminals in other folders and a close button.
 * `display()` switches to a folder's view, and `viewFor()` builds that view on demand from the
 * store's session with the current font, theme and cursor setting. Views are kept in `m_views` by
 * session key and dropped when the store closes their session. Store signals refresh the badge and
 * the popup of other sessions, which is rebuilt whole each time. Notifications reapply settings to
 * every view, and focus changes redraw the header.
 */
#include "terminal/ui/terminal_pane.h"

#include "app/terminal_activity.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/number_text.h"
#include "core/opening.h"
#include "core/user_defaults.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_theme.h"
#include "terminal/ui/bell_terminal_view.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace Terminal::Ui {

namespace {

// The popup's fixed width. It is also used to line the popup's right edge up with the badge's
// right edge.
constexpr int popupWidth = 320;

// A folder's name, shown as one line in its own direction: the name is anyone's, and a
// line break or a direction override in it would fake a line or turn the text around.
QString folderName(const QString &folder)
{
    // `fileName()` is empty for the root folder, which is then shown as "/".
    const QString name = QFileInfo(folder).fileName();
    return name.isEmpty() ? QStringLiteral("/") : Core::isolatedText(Core::singleLineText(name));
}

QString shownPath(const QString &path)
{
    return Core::isolatedPath(Core::singleLineText(path));
}

QPushButton *flatButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Renders a named symbol at the widget's pixel ratio. For example, 12 points at ratio 2 gives a
// 24×24 image marked with ratio 2, so it lays out as 12 points.
QPixmap symbol(const QString &name, const QColor &color, int points, const QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QSize pixels(qRound(points * ratio), qRound(points * ratio));
    QPixmap pixmap =
        QPixmap::fromImage(Core::symbolImage(name, color, pixels, Core::SymbolWeight::Semibold));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QColor orange()
{
    return App::ActivityColors::waiting();
}

QColor green()
{
    return App::ActivityColors::running();
}

QColor secondary(const QWidget *widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

// A small drawn mark of `points` square at the widget's pixel ratio.
QPixmap drawnMark(int points, const QWidget *widget, const std::function<void(QPainter &)> &draw)
{
    const qreal ratio = widget->devicePixelRatioF();
    // The pixmap's pixels are undefined until they are filled, so it is cleared to transparent
    // before anything is drawn on it.
    QPixmap pixmap(qRound(points * ratio), qRound(points * ratio));
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

// A ring in the running colour: the still form of the tab bar's spinning mark.
QPixmap runningMark(int points, const QWidget *widget)
{
    return drawnMark(points, widget, [points](QPainter &painter) {
        QPen pen(green(), points / 6.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const qreal inset = points / 6.0;
        // Qt measures angles in sixteenths of a degree. The arc starts at the top (90°) and sweeps
        // 260° clockwise, which leaves a gap. The inset equals the pen's width so the stroke stays
        // inside the pixmap: at 13 points both are about 2.17.
        painter.drawArc(QRectF(inset, inset, points - 2 * inset, points - 2 * inset), 90 * 16,
                        -260 * 16);
    });
}

// A filled circle in the finished colour with a white check in it.
QPixmap finishedMark(int points, const QWidget *widget)
{
    return drawnMark(points, widget, [points](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(App::ActivityColors::finished());
        painter.drawEllipse(QRectF(0, 0, points, points));
        QPen check(Qt::white, points / 8.0);
        check.setCapStyle(Qt::RoundCap);
        check.setJoinStyle(Qt::RoundJoin);
        painter.setPen(check);
        // The check's three points sit on a 12-unit grid scaled to the mark's size.
        const qreal unit = points / 12.0;
        painter.drawPolyline(QPolygonF{QPointF(3.5 * unit, 6.3 * unit),
                                       QPointF(5.3 * unit, 8.1 * unit),
                                       QPointF(8.7 * unit, 4.2 * unit)});
    });
}

struct ActivityMark
{
    QPixmap pixmap;
    QString tooltip;
};

// `Idle` and any value the switch does not return for fall through to a dim dot with the prompt
// tooltip.
ActivityMark activityMark(TerminalActivity activity, const QWidget *widget)
{
    switch (activity) {
    case TerminalActivity::Running:
        return {runningMark(13, widget),
                Core::localizedText(QStringLiteral("処理中"), QStringLiteral("Running"))};
    case TerminalActivity::AwaitingUser:
        return {symbol(QStringLiteral("bell.badge.fill"), orange(), 12, widget),
                Core::localizedText(QStringLiteral("応答を待っています"),
                                    QStringLiteral("Waiting for you"))};
    case TerminalActivity::Finished:
        return {finishedMark(12, widget),
                Core::localizedText(QStringLiteral("処理が終わりました"),
                                    QStringLiteral("notification|Finished"))};
    case TerminalActivity::Idle:
        break;
    }
    QColor dim = secondary(widget);
    // The idle dot is half as opaque as the dimmed text colour.
    dim.setAlphaF(0.5f);
    return {symbol(QStringLiteral("circle.fill"), dim, 8, widget),
            Core::localizedText(QStringLiteral("プロンプト待ち"), QStringLiteral("At the prompt"))};
}

// The waiting bell's pulse, stopped: `mark` fades to 0.35 and back, 0.9 seconds each
// way, for as long as the returned animation runs.
QSequentialAnimationGroup *unreadPulse(QWidget *mark, QObject *owner)
{
    // The effect belongs to `mark`, while the animation group belongs to `owner`, so each is
    // deleted with its owner. Setting this effect replaces any effect the mark had before.
    auto *fade = new QGraphicsOpacityEffect(mark);
    mark->setGraphicsEffect(fade);
    auto *pulse = new QSequentialAnimationGroup(owner);
    for (const auto &[from, to] : {std::pair(1.0, 0.35), std::pair(0.35, 1.0)}) {
        auto *step = new QPropertyAnimation(fade, "opacity");
        step->setDuration(900);
        step->setStartValue(from);
        step->setEndValue(to);
        step->setEasingCurve(QEasingCurve::InOutSine);
        pulse->addAnimation(step);
    }
    // A loop count of -1 repeats until `stop()` is called.
    pulse->setLoopCount(-1);
    return pulse;
}

} // namespace

// The three badge labels are made without a parent and are reparented onto the badge in the
// constructor body.
TerminalPane::TerminalPane(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_focusMark(new QLabel(this)),
      m_pin(new QLabel(this)), m_folderLabel(new QLabel(this)),
      m_follow(flatButton(Core::localizedText(QStringLiteral("合わせる"), QStringLiteral("Follow")),
                          this)),
      m_badge(new QToolButton(this)), m_badgeMark(new QLabel), m_badgeCount(new QLabel),
      m_badgeTerminal(new QLabel), m_host(new QStackedWidget(this))
{
    // `store`, `sound` and `center` are required, while `font`, `themes`, `defaults` and
    // `keyboard` are checked wherever they are used.
    Q_ASSERT(m_services.store && m_services.sound);
    setObjectName(QStringLiteral("terminalPane"));
    m_host->setObjectName(QStringLiteral("terminalHost"));
    m_focusMark->setObjectName(QStringLiteral("terminalFocusMark"));
    m_pin->setObjectName(QStringLiteral("terminalPin"));
    m_pin->setPixmap(symbol(QStringLiteral("pin.fill"), orange(), 11, this));
    m_folderLabel->setObjectName(QStringLiteral("terminalFolder"));
    m_folderLabel->setTextFormat(Qt::PlainText);
    m_follow->setObjectName(QStringLiteral("terminalFollow"));
    connect(m_follow, &QPushButton::clicked, this, [this] {
        if (m_services.onSync)
            m_services.onSync();
    });
    m_badge->setObjectName(QStringLiteral("otherTerminalsBadge"));
    m_badge->setAutoRaise(true);
    m_badge->setFocusPolicy(Qt::NoFocus);
    // Mark, number and terminal symbol in a row on the button.
    auto *badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(4, 0, 4, 0);
    badgeRow->setSpacing(4);
    for (QLabel *label : {m_badgeMark, m_badgeCount, m_badgeTerminal}) {
        label->setParent(m_badge);
        // The labels let clicks through, so pressing anywhere on the badge reaches the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        badgeRow->addWidget(label);
    }
    m_badgeCount->setObjectName(QStringLiteral("otherTerminalsCount"));
    // One pulse for the badge's bell, owned by the pane and started or stopped by
    // `refreshBadge()`.
    m_pulse = unreadPulse(m_badgeMark, this);
    // The badge toggles the popup: it closes an open one and otherwise builds a new one.
    connect(m_badge, &QToolButton::clicked, this, [this] {
        if (m_popup)
            m_popup->close();
        else
            showSessionsPopup();
    });
    // `m_close` is stored before `retranslate()` runs, because that function sets its tooltip.
    auto *close = m_close = new QToolButton(this);
    close->setObjectName(QStringLiteral("terminalClose"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setIcon(
        symbol(QStringLiteral("xmark"), palette().color(QPalette::WindowText), 11, this));
    retranslate();
    // Closing is posted as the window's toggle notification rather than hiding the pane directly.
    connect(close, &QToolButton::clicked, this,
            [this] { m_services.center->postIn(window(), Core::Names::tessalineToggleTerminal); });

    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 10, 6);
    header->setSpacing(8);
    header->addWidget(m_focusMark);
    header->addWidget(m_pin);
    header->addWidget(m_folderLabel, 0);
    header->addWidget(m_follow);
    header->addStretch(1);
    header->addWidget(m_badge);
    header->addWidget(close);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(divider);
    layout->addWidget(m_host, 1);

    // When the store closes a session, that session's view is deleted.
    connect(m_services.store, &TerminalSessionStore::sessionClosed, this, &TerminalPane::forget);
    // The window may let its store go before its widgets.
    connect(m_services.store, &QObject::destroyed, this, [this] { m_services.store = nullptr; });
    // Any change in the store's live sessions can change the badge's count, colour and mark, and
    // the rows of an open popup.
    connect(m_services.store, &TerminalSessionStore::liveSessionsChanged, this, [this] {
        refreshBadge();
        refreshPopup();
    });
    Q_ASSERT(m_services.center);
    Core::NotificationCenter &center = *m_services.center;
    center.observe(Core::Names::tessalineTerminalFontChanged, this,
                   [this](const auto &) { applyFont(); });
    center.observe(Core::Names::tessalineTerminalThemeChanged, this,
                   [this](const auto &) { applyTheme(); });
    center.observe(Core::Names::tessalineTerminalCursorChanged, this,
                   [this](const auto &) { applyCursor(); });
    // Any change of the focus, within a window or between windows, may give or take
    // the keyboard from a terminal.
    connect(qApp, &QApplication::focusChanged, this, &TerminalPane::refreshFocus);
    // The first header and badge, drawn before any folder is displayed.
    refreshHeader();
    refreshBadge();
}

TerminalPane::~TerminalPane()
{
    // The terminal that has the focus goes with the children below, after this
    // destructor: the focus change it causes must not reach a half-destroyed pane.
    disconnect(qApp, &QApplication::focusChanged, this, &TerminalPane::refreshFocus);
    // Deletes the popup if one is open.
    delete m_popup.data();
}

// The folders are stored before the header and badge are refreshed, because both read them.
// `refreshBadge()` runs after `viewFor()`, once the store has activated this tab's session.
void TerminalPane::display(const QUuid &tab, const QString &folder, const QString &browserFolder)
{
    m_folder = folder;
    m_browserFolder = browserFolder;
    refreshHeader();
    BellTerminalView *view = viewFor(tab, folder);
    refreshBadge();
    if (m_host->currentWidget() == view)
        return;
    // The keyboard focus goes with the terminal when the one before had it.
    QWidget *before = m_host->currentWidget();
    // Focus moves to the new view only when the view it replaces had it, so switching folders
    // never takes the keyboard from elsewhere.
    const bool hadFocus = before && before->hasFocus();
    m_host->setCurrentWidget(view);
    if (hadFocus)
        view->setFocus(Qt::OtherFocusReason);
}

BellTerminalView *TerminalPane::currentView() const
{
    return qobject_cast<BellTerminalView *>(m_host->currentWidget());
}

// The store's session for this folder is activated first. An existing view is reused only if it
// shows that very session object. Otherwise the old view under the key is deleted, and a new one
// is built and given the current font, theme and cursor setting.
BellTerminalView *TerminalPane::viewFor(const QUuid &tab, const QString &folder)
{
    ShellSession &session = m_services.store->activate(tab, folder);
    const QString key = TerminalSessionStore::sessionKey(folder);
    if (BellTerminalView *view = m_views.value(key); view && &view->session() == &session)
        return view;
    forget(key);
    auto *view = new BellTerminalView(session, *m_services.sound, m_host);
    view->setKeyboardServices(m_services.keyboard);
    // The window's key monitor lets every key through to a terminal view.
    view->setProperty("velmoraTerminalView", true);
    if (m_services.font)
        view->setTerminalFont(m_services.font->font(), m_services.font->lineSpacing());
    if (m_services.themes)
        Terminal::applyTheme(m_services.themes->theme(), session.emulator(), palette());
    if (m_services.defaults)
        view->setCursorBlinking(terminalCursorBlinks(*m_services.defaults));
    m_host->addWidget(view);
    m_views.insert(key, view);
    return view;
}

void TerminalPane::forget(const QString &key)
{
    // `take()` removes the entry. The `QPointer` is null if the view is already gone, so nothing
    // is deleted twice.
    if (QPointer<BellTerminalView> view = m_views.take(key))
        delete view.data();
}

// The settings may have been changed through another editor of them: read them again.
void TerminalPane::applyFont()
{
    if (!m_services.font)
        return;
    m_services.font->reload();
    const QFont font = m_services.font->font();
    const double lineSpacing = m_services.font->lineSpacing();
    // Every live view gets the same font and line spacing, read once after the reload.
    forEachView([&](BellTerminalView &view) { view.setTerminalFont(font, lineSpacing); });
}

void TerminalPane::applyTheme()
{
    if (!m_services.themes)
        return;
    m_services.themes->reload();
    const TerminalTheme theme = m_services.themes->theme();
    forEachView([&](BellTerminalView &view) {
        // The theme is applied to each session's emulator, then the view is redrawn, since the
        // colours live in the emulator.
        Terminal::applyTheme(theme, view.session().emulator(), palette());
        view.update();
    });
}

void TerminalPane::applyCursor()
{
    if (!m_services.defaults)
        return;
    const bool blinking = terminalCursorBlinks(*m_services.defaults);
    forEachView([blinking](BellTerminalView &view) { view.setCursorBlinking(blinking); });
}

void TerminalPane::forEachView(const std::function<void(BellTerminalView &)> &apply) const
{
    // Views that are already destroyed leave null pointers in the map and are skipped.
    for (const QPointer<BellTerminalView> &view : m_views) {
        if (view)
            apply(*view);
    }
}

bool TerminalPane::pulsesUnread() const
{
    // Without defaults, or without the key, the pulse is on.
    return !m_services.defaults ||
           m_services.defaults->boolValue(QStringLiteral("terminalPulseUnreadIcon"), true);
}

// The header counts the terminal as focused when the active window's focus widget is a terminal
// view carrying the marker property. With no active window, the last state is kept, and the header
// is redrawn only when the state changes.
void TerminalPane::refreshFocus()
{
    const QWidget *key = QApplication::activeWindow();
    if (!key)
        return;
    const QWidget *focused = key->focusWidget();
    const bool terminal = focused && focused->property("velmoraTerminalView").toBool() &&
                          qobject_cast<const TerminalWidget *>(focused);
    if (terminal == m_terminalFocused)
        return;
    m_terminalFocused = terminal;
    refreshHeader();
}

// The texts set once; the others are set with the state they tell.
void TerminalPane::retranslate()
{
    m_pin->setToolTip(Core::localizedText(
        QStringLiteral(
            "ファイル一覧は別の場所を見ています。ターミナルはこのフォルダに留まっています"),
        QStringLiteral(
            "The file list is showing a different place. The terminal stays in this folder.")));
    m_close->setToolTip(Core::localizedText(QStringLiteral("ターミナルを閉じる（Ctrl+`）"),
                                            QStringLiteral("Close the terminal (Ctrl+`)")));
}

void TerminalPane::changeEvent(QEvent *event)
{
    // A language change reruns every function that sets text: the fixed tooltips, the header, the
    // badge and the popup.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        refreshHeader();
        refreshBadge();
        refreshPopup();
    }
    QWidget::changeEvent(event);
}

void TerminalPane::refreshHeader()
{
    const QColor text = palette().color(QPalette::WindowText);
    m_focusMark->setPixmap(
        symbol(m_terminalFocused ? QStringLiteral("terminal.fill") : QStringLiteral("terminal"),
               m_terminalFocused ? text : secondary(this), 13, this));
    m_focusMark->setToolTip(
        m_terminalFocused
            ? Core::localizedText(QStringLiteral("ターミナルに入力できます"),
                                  QStringLiteral("The terminal has keyboard focus"))
            : Core::localizedText(QStringLiteral("クリックするとターミナルに入力できます"),
                                  QStringLiteral("Click to type in the terminal")));
    // The folders are compared by session key, the same key that names the views. With no folder
    // shown, there is no pin, no Follow button and no orange name.
    const bool differ =
        !m_folder.isEmpty() && TerminalSessionStore::sessionKey(m_folder) !=
                                   TerminalSessionStore::sessionKey(m_browserFolder);
    m_pin->setVisible(differ);
    m_folderLabel->setText(m_folder.isEmpty() ? QString() : folderName(m_folder));
    m_folderLabel->setToolTip(Core::plainToolTip(shownPath(m_folder)));
    QPalette labelColors = m_folderLabel->palette();
    labelColors.setColor(QPalette::WindowText, differ ? orange() : text);
    m_folderLabel->setPalette(labelColors);
    m_follow->setVisible(differ);
    // `{0}` is filled with the file list's folder, shown as one isolated line.
    m_follow->setToolTip(Core::plainToolTip(
        Core::localizedText(QStringLiteral("ファイル一覧の場所（{0}）にターミナルを合わせる"),
                            QStringLiteral("Move the terminal to the file list's folder ({0})"),
                            shownPath(m_browserFolder))));
}

// Lists the store's live sessions, leaving out the one whose path equals this pane's session key.
// With no store, the list is empty.
QList<TerminalSessionInfo> TerminalPane::otherSessions() const
{
    if (!m_services.store)
        return {};
    const QString own = TerminalSessionStore::sessionKey(m_folder);
    QList<TerminalSessionInfo> others;
    for (const TerminalSessionInfo &info : m_services.store->liveSessions()) {
        if (info.path != own)
            others.append(info);
    }
    return others;
}

void TerminalPane::refreshBadge()
{
    const QList<TerminalSessionInfo> others = otherSessions();
    m_badge->setVisible(!others.isEmpty());
    if (others.isEmpty()) {
        m_pulse->stop();
        if (m_popup)
            m_popup->close();
        return;
    }
    // The number shows the unread count when there is any, and otherwise the total. For example, 3
    // others with 1 unread give a bold orange "1" beside a bell. 3 others with none unread and one
    // running give a green "3" beside the ring.
    const auto unread = std::count_if(others.cbegin(), others.cend(),
                                      [](const TerminalSessionInfo &info) { return info.unread; });
    const bool running =
        std::any_of(others.cbegin(), others.cend(), [](const TerminalSessionInfo &info) {
            return info.activity == TerminalActivity::Running;
        });
    const QColor tint = unread > 0 ? orange() : running ? green() : secondary(this);
    QPixmap mark = unread > 0 ? symbol(QStringLiteral("bell.badge.fill"), tint, 12, this)
                   : running  ? runningMark(11, this)
                              : symbol(QStringLiteral("circle.fill"), tint, 8, this);
    m_badgeMark->setPixmap(mark);
    m_badgeCount->setText(Core::numberText(unread > 0 ? unread : others.size()));
    // The button's style would paint the label in its own text colour.
    m_badgeCount->setStyleSheet(QStringLiteral("color: %1").arg(tint.name()));
    QFont font = m_badgeCount->font();
    font.setBold(unread > 0);
    m_badgeCount->setFont(font);
    m_badgeTerminal->setPixmap(symbol(QStringLiteral("terminal.fill"), tint, 11, this));
    const bool pulsing = unread > 0 && pulsesUnread();
    // The pulse is started only when it is not already running, so refreshing does not restart the
    // fade midway.
    if (pulsing && m_pulse->state() != QAbstractAnimation::Running) {
        m_pulse->start();
    } else if (!pulsing && m_pulse->state() == QAbstractAnimation::Running) {
        m_pulse->stop();
        // Stopping leaves the opacity wherever the fade was, so the mark is set back to fully
        // opaque. The effect is the one `unreadPulse` installed on `m_badgeMark`.
        static_cast<QGraphicsOpacityEffect *>(m_badgeMark->graphicsEffect())->setOpacity(1.0);
    }
    // The minimum width comes from the row of labels, so the button is never narrower than the
    // mark, the number and the symbol side by side.
    m_badge->setMinimumWidth(m_badge->layout()->sizeHint().width());
    if (unread > 0)
        m_badge->setToolTip(Core::localizedCount(
            QStringLiteral("別フォルダのターミナルに応答が届いています（{0}"
                           "件）。クリックで一覧・移動できます"),
            QStringLiteral("{0} terminal in another folder has responded. Click to see it and "
                           "switch."),
            QStringLiteral("{0} terminals in other folders have responded. Click to see them and "
                           "switch."),
            unread));
    else if (running)
        m_badge->setToolTip(Core::localizedText(
            QStringLiteral(
                "別フォルダで動作中のターミナルがあります。クリックで一覧・終了できます"),
            QStringLiteral(
                "A terminal is running in another folder. Click to see it or quit it.")));
    else
        m_badge->setToolTip(
            Core::localizedText(QStringLiteral("別フォルダで開いたままのターミナルがあります"),
                                QStringLiteral("A terminal is still open in another folder")));
}

void TerminalPane::showSessionsPopup()
{
    // With no other session, there is nothing to list and no popup opens.
    if (otherSessions().isEmpty())
        return;
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("openTerminalsPopup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setFixedWidth(popupWidth);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *title = new QLabel(Core::localizedText(QStringLiteral("開いているターミナル"),
                                                 QStringLiteral("Open Terminals")),
                             popup);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(title);
    auto *rows = new QWidget(popup);
    // The rows' layout is kept, so that `refreshPopup()` can empty it and fill it again without
    // rebuilding the popup.
    m_popupRows = new QVBoxLayout(rows);
    m_popupRows->setContentsMargins(0, 0, 0, 0);
    m_popupRows->setSpacing(0);
    layout->addWidget(rows);
    m_popup = popup;
    refreshPopup();
    // The popup opens below the badge with their right edges lined up: x is the badge's width
    // minus 320, in badge coordinates.
    popup->move(m_badge->mapToGlobal(QPoint(m_badge->width() - popupWidth, m_badge->height())));
    popup->show();
}

void TerminalPane::refreshPopup()
{
    if (!m_popup || !m_popupRows)
        return;
    // `takeAt(0)` is repeated until it returns null, and each row widget is deleted with its item,
    // leaving the layout empty before it is refilled.
    while (QLayoutItem *item = m_popupRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TerminalSessionInfo &info : otherSessions()) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("sessionRow"));
        row->setProperty("sessionPath", info.path);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 7, 12, 7);
        line->setSpacing(8);
        const ActivityMark activity = activityMark(info.activity, this);
        auto *mark = new QLabel(row);
        mark->setObjectName(QStringLiteral("sessionActivity"));
        mark->setPixmap(activity.pixmap);
        mark->setToolTip(activity.tooltip);
        mark->setFixedWidth(14);
        // A waiting terminal's bell pulses here as it does on the badge.
        if (info.activity == TerminalActivity::AwaitingUser && pulsesUnread())
            unreadPulse(mark, mark)->start();
        line->addWidget(mark);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        auto *name = new QLabel(folderName(info.path), row);
        name->setTextFormat(Qt::PlainText);
        QFont nameFont = name->font();
        nameFont.setBold(info.unread);
        name->setFont(nameFont);
        auto *path = new QLabel(row);
        path->setTextFormat(Qt::PlainText);
        path->setForegroundRole(QPalette::PlaceholderText);
        QFont pathFont = path->font();
        // Path text is 11/13 of the label's size.
        pathFont.setPointSizeF(pathFont.pointSizeF() * 11 / 13);
        path->setFont(pathFont);
        // The path is cut in the middle to 200 pixels before it is isolated, so the direction
        // marks added around it are not cut off.
        path->setText(shownPath(QFontMetrics(pathFont).elidedText(Core::singleLineText(info.path),
                                                                  Qt::ElideMiddle, 200)));
        path->setToolTip(Core::plainToolTip(shownPath(info.path)));
        names->addWidget(name);
        names->addWidget(path);
        line->addLayout(names, 1);
        auto *switchTo = new QToolButton(row);
        switchTo->setObjectName(QStringLiteral("switchToSession"));
        switchTo->setAutoRaise(true);
        switchTo->setText(QStringLiteral("→"));
        switchTo->setToolTip(Core::localizedText(QStringLiteral("このターミナルに切り替える"),
                                                 QStringLiteral("Switch to this terminal")));
        // The path is copied, because the rows outlive this loop's `info`.
        const QString sessionPath = info.path;
        connect(switchTo, &QToolButton::clicked, this, [this, sessionPath] {
            m_services.center->postIn(window(), Core::Names::tessalineActivateTerminalSession,
                                      QVariant::fromValue(Core::TerminalSessionRef{sessionPath}));
            if (m_popup)
                m_popup->close();
        });
        line->addWidget(switchTo);
        auto *quit = new QToolButton(row);
        quit->setObjectName(QStringLiteral("quitSession"));
        quit->setAutoRaise(true);
        quit->setIcon(symbol(QStringLiteral("xmark.circle"), secondary(this), 13, this));
        quit->setToolTip(Core::localizedText(QStringLiteral("このターミナルを終了する"),
                                             QStringLiteral("Quit this terminal")));
        // The row goes when the store publishes its list without the session.
        connect(quit, &QToolButton::clicked, this,
                [this, sessionPath] { m_services.store->closeSession(sessionPath); });
        line->addWidget(quit);
        m_popupRows->addWidget(row);
    }
    // After the rebuild the popup is resized to fit, growing or shrinking with the number of rows.
    m_popup->adjustSize();
}

void TerminalPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Gone from its window (not merely minimised with it): no session is on screen, so
    // bells are notified again.
    if (m_services.store && !isVisibleTo(window()))
        m_services.store->clearVisiblePath();
}

} // namespace Terminal::Ui
