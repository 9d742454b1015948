#include "terminal/ui/bell_terminal_view.h"

#include "core/file_drop.h"
#include "core/localized_text.h"
#include "core/logging.h"
#include "platform/input_sources.h"
#include "platform/sound.h"
#include "terminal/keyboard_rules.h"
#include "terminal/shell_session.h"
#include "terminal/typed_text.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace Terminal::Ui {
namespace {

using namespace std::chrono_literals;

// A command that ends within two seconds of the click still gets the ASCII layout; a
// program that keeps running does not: 20 retries, 0.1 seconds apart.
constexpr int asciiSwitchAttempts = 20;
constexpr auto asciiRetryInterval = 100ms;
// An input method framework answers for the widget that had the focus until it has
// taken the focus itself, and then restores the method it remembers for this one
// (fcitx5 does so about 20 ms later): a first answer of direct input is asked again.
constexpr auto frameworkFocusSettle = 150ms;

// What a drop types: the paths of the drag's files quoted for the shell. Dropped files
// stay where they are, which the source hears as a copy; a source that allows no copy is
// refused, as one told of a move may delete its files. A drag of anything but files, or
// of paths that cannot be typed, is refused too. The hover and the drop ask it alike.
std::optional<QString> dropText(const QDropEvent &event)
{
    if (!event.mimeData()->hasUrls() ||
        Core::fileDropAction(event.possibleActions(), Core::FileDropUse::InPlace) != Qt::CopyAction)
        return std::nullopt;
    return droppedPathsText(droppedFilePaths(Core::uriList(event.mimeData())));
}

// Sets the bridge's discarding flag for one scope.
class DiscardingInput
{
public:
    explicit DiscardingInput(PtyBridge &bridge) : m_bridge(bridge)
    {
        m_bridge.setDiscardingInput(true);
    }
    ~DiscardingInput() { m_bridge.setDiscardingInput(false); }
    DiscardingInput(const DiscardingInput &) = delete;
    DiscardingInput &operator=(const DiscardingInput &) = delete;

private:
    PtyBridge &m_bridge;
};

} // namespace

QStringList droppedFilePaths(const QList<QUrl> &urls)
{
    // The rule of a drop into a folder: a file of another host, or one named by no whole
    // path, would type the path of another item of this machine.
    const Core::DraggedFiles files = Core::DraggedFiles::fromUrls(urls);
    return files.areFiles() ? files.paths : QStringList();
}

BellTerminalView::BellTerminalView(ShellSession &session, Platform::Sound &sound, QWidget *parent)
    : TerminalWidget(session.emulator(), &session.bridge(), parent), m_session(session),
      m_sound(sound)
{
    setAcceptDrops(true);
    // The window's key monitor lets every key through to a widget marked so.
    setProperty("velmoraTerminalView", true);
    // Children, so that a test can see whether a switch is still due.
    m_asciiRetry.setParent(this);
    m_asciiRetry.setObjectName(QStringLiteral("asciiRetry"));
    m_asciiRecheck.setParent(this);
    m_asciiRecheck.setObjectName(QStringLiteral("asciiRecheck"));
    m_asciiRetry.setSingleShot(true);
    m_asciiRetry.setInterval(asciiRetryInterval);
    connect(&m_asciiRetry, &QTimer::timeout, this,
            [this] { scheduleASCIISwitch(m_asciiAttemptsLeft); });
    m_asciiRecheck.setSingleShot(true);
    m_asciiRecheck.setInterval(frameworkFocusSettle);
    connect(&m_asciiRecheck, &QTimer::timeout, this, [this] { scheduleASCIISwitch(0); });
}

QStringList BellTerminalView::visibleLines() const
{
    return emulator().visibleLines(scrollOffset());
}

bool BellTerminalView::isShellInForeground() const
{
    return m_session.isShellInForeground();
}

void BellTerminalView::copySelection()
{
    if (!emulator().selection().isActive())
        return;
    const QString text = emulator().selectedText();
    QGuiApplication::clipboard()->setText(stripCommonIndent(text));
}

void BellTerminalView::paste(QClipboard::Mode mode)
{
    // Files copied in a file manager are pasted as their paths, quoted as a drop types
    // them: their addresses (file:///…, percent-encoded) mean nothing to a shell.
    const QMimeData *contents = QGuiApplication::clipboard()->mimeData(mode);
    const QStringList paths =
        contents && contents->hasUrls() ? droppedFilePaths(Core::uriList(contents)) : QStringList();
    if (paths.isEmpty())
        return TerminalWidget::paste(mode);
    if (!m_session.typeDroppedPaths(paths))
        return m_sound.beep();
    showLiveScreen();
}

void BellTerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(Core::localizedText(QStringLiteral("コピー"), QStringLiteral("Copy")), this,
                   &BellTerminalView::copySelection);
    menu.addAction(Core::localizedText(QStringLiteral("ペースト"), QStringLiteral("Paste")), this,
                   &BellTerminalView::pasteClipboard);
    menu.exec(event->globalPos());
}

void BellTerminalView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!dropText(*event))
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void BellTerminalView::dropEvent(QDropEvent *event)
{
    const QStringList paths =
        dropText(*event) ? droppedFilePaths(Core::uriList(event->mimeData())) : QStringList();
    if (paths.isEmpty()) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    if (!m_session.typeDroppedPaths(paths)) {
        m_sound.beep();
        event->ignore();
        return;
    }
    showLiveScreen();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setFocus(Qt::OtherFocusReason);
}

void BellTerminalView::keyPressEvent(QKeyEvent *event)
{
    const InputModeKey modeKey = inputModeKey(event->key());
    if (modeKey != InputModeKey::None || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter)
        qCInfo(lcTerminalKeys) << "key" << Qt::hex << event->key() << "modifiers"
                               << event->modifiers().toInt();
    if (modeKey != InputModeKey::None) {
        routeInputModeKey(modeKey);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && handleReturnKey(event))
        return;
    TerminalWidget::keyPressEvent(event);
}

void BellTerminalView::routeInputModeKey(InputModeKey key)
{
    m_asciiRetry.stop();
    m_asciiRecheck.stop();
    // The input method saw the key before the view did, so the user's own assignments
    // keep working; the source is then selected explicitly, once the key is handled.
    qCInfo(lcTerminalKeys) << "input-source key, ASCII now:"
                           << (m_keyboard.inputSources &&
                               m_keyboard.inputSources->isCurrentASCIICapable());
    QMetaObject::invokeMethod(
        this, [this, key] { applyInputModeKey(key); }, Qt::QueuedConnection);
}

void BellTerminalView::applyInputModeKey(InputModeKey key)
{
    Platform::InputSources *sources = m_keyboard.inputSources;
    if (!sources)
        return;
    // The framework may answer a switch with text of its own (a dropped composition);
    // none of it is the user's typing.
    const DiscardingInput discarding(m_session.bridge());
    if (key == InputModeKey::Eisu)
        sources->switchToASCII();
    else if (sources->isCurrentASCIICapable())
        sources->switchToJapaneseInputMode();
    qCInfo(lcTerminalKeys) << "after the switch, ASCII:" << sources->isCurrentASCIICapable();
}

bool BellTerminalView::handleReturnKey(QKeyEvent *event)
{
    const TerminalSendKey sendKey =
        m_keyboard.defaults ? terminalSendKey(*m_keyboard.defaults) : TerminalSendKey::EnterSends;
    switch (returnKeyAction(isComposing(), event->modifiers(), sendKey,
                            emulator().keyboardEnhancementFlags())) {
    case ReturnKeyAction::Unchanged:
        return false;
    case ReturnKeyAction::CommitComposition:
        commitComposition();
        return true;
    case ReturnKeyAction::SendLineFeed:
        typeBytes(QByteArrayLiteral("\n"));
        return true;
    case ReturnKeyAction::FlipShift: {
        QKeyEvent flipped(event->type(), event->key(), event->modifiers() ^ Qt::ShiftModifier,
                          event->text().isEmpty() ? QStringLiteral("\r") : event->text(),
                          event->isAutoRepeat(), event->count());
        TerminalWidget::keyPressEvent(&flipped);
        return true;
    }
    }
    return false;
}

void BellTerminalView::focusInEvent(QFocusEvent *event)
{
    TerminalWidget::focusInEvent(event);
    m_mayRecheck = true;
    scheduleASCIISwitch(asciiSwitchAttempts);
}

void BellTerminalView::focusOutEvent(QFocusEvent *event)
{
    m_asciiRetry.stop();
    m_asciiRecheck.stop();
    TerminalWidget::focusOutEvent(event);
}

void BellTerminalView::hideEvent(QHideEvent *event)
{
    m_asciiRetry.stop();
    m_asciiRecheck.stop();
    TerminalWidget::hideEvent(event);
}

void BellTerminalView::scheduleASCIISwitch(int attempts)
{
    m_asciiRetry.stop();
    ASCIISwitchFacts facts;
    facts.enabled = !m_keyboard.defaults || terminalAutoASCIIEnabled(*m_keyboard.defaults);
    facts.focused = hasFocus();
    facts.composing = isComposing();
    facts.shellAtPrompt = isShellInForeground();
    switch (asciiSwitchStep(facts, attempts)) {
    case ASCIISwitchStep::Stop:
        return;
    case ASCIISwitchStep::SwitchNow:
        if (!m_keyboard.inputSources)
            return;
        if (!m_keyboard.inputSources->switchToASCII() &&
            m_keyboard.inputSources->isCurrentASCIICapable() && m_mayRecheck)
            m_asciiRecheck.start();
        m_mayRecheck = false;
        return;
    case ASCIISwitchStep::RetryLater:
        m_asciiAttemptsLeft = attempts - 1;
        m_asciiRetry.start();
        return;
    }
}

} // namespace Terminal::Ui
