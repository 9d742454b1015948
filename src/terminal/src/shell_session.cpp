/*
 * Wraps a pseudo-terminal and an emulator in one session. A bridge built over both carries shell
 * output into the emulator and typed input to the terminal. The session turns bridge and emulator
 * signals into its optional callbacks. A start held by startWhenSized runs once, on the first
 * resize or at the timeout. The session also records where the last bell rang, so that noticeLines
 * can cut the visible text there.
 */
#include "terminal/shell_session.h"

#include "platform/pseudo_terminal.h"
#include "terminal/typed_text.h"

#include <QStringDecoder>

namespace Terminal {
namespace {

// The notification escape sequence: "ESC ] 777 ; notify ; title ; body ST".
constexpr int notifyCommand = 777;

} // namespace

ShellSession::ShellSession(std::unique_ptr<Platform::PseudoTerminal> terminal, int columns,
                           int rows, QObject *parent)
    : QObject(parent), m_terminal(std::move(terminal)), m_emulator(columns, rows)
{
    Q_ASSERT(m_terminal);
    m_bridge = std::make_unique<PtyBridge>(m_emulator, *m_terminal);
    connect(&m_emulator, &Emulator::bellRang, this, [this] {
        // The bell is stored as an absolute line number (first row number plus cursor row), so it
        // still names the same line after the screen scrolls.
        m_lastBell = BellMark{m_emulator.screen().firstRowNumber() + m_emulator.cursorRow(),
                              m_emulator.cursorColumn()};
        if (onBell)
            onBell();
    });
    connect(m_bridge.get(), &PtyBridge::outputProcessed, this, [this](const QByteArray &bytes) {
        if (onOutput)
            onOutput();
        if (onOutputBytes)
            onOutputBytes(bytes);
    });
    connect(m_bridge.get(), &PtyBridge::inputSent, this, [this] {
        if (onUserInput)
            onUserInput();
    });
    m_emulator.setOscHandler(notifyCommand,
                             [this](QByteArrayView payload) { handleNotifyPayload(payload); });
    m_startDeadline.setSingleShot(true);
    connect(&m_startDeadline, &QTimer::timeout, this, &ShellSession::startPending);
    // Both the timeout and the first resize call startPending; whichever comes first starts the
    // shell, and the other finds nothing pending.
    connect(m_bridge.get(), &PtyBridge::resized, this, &ShellSession::startPending);
}

ShellSession::~ShellSession()
{
    // The bridge listens to both the emulator and the terminal: it goes first.
    m_bridge.reset();
}

int ShellSession::start(const Platform::PseudoTerminalStart &start)
{
    // The emulator's current size replaces whatever size the caller passed, so the shell starts at
    // the grid it is drawn in.
    Platform::PseudoTerminalStart sized = start;
    sized.columns = m_emulator.columns();
    sized.rows = m_emulator.rows();
    return m_terminal->start(sized);
}

QStringList ShellSession::noticeLines() const
{
    const Screen &screen = m_emulator.screen();
    std::optional<BellMark> stop;
    // The cut applies only while the bell's line is still on screen and the shell itself holds the
    // foreground; otherwise the whole screen is returned.
    if (m_lastBell && m_lastBell->line >= screen.firstRowNumber() && isShellInForeground())
        stop = m_lastBell;
    QStringList lines;
    QString current;
    for (int row = 0; row < screen.rows(); ++row) {
        const ScreenLine &line = screen.line(row);
        if (stop && screen.firstRowNumber() + row == stop->line) {
            lines.append(current + line.textBetween(0, stop->column - 1));
            return lines;
        }
        // A wrapped row is joined to the next with its trailing blanks kept, so words split at the
        // wrap keep their spacing; the bottom row always closes a line.
        if (line.isWrapped() && row + 1 < screen.rows()) {
            current += line.textBetween(0, line.size() - 1, ScreenLine::TrailingBlanks::Keep);
            continue;
        }
        lines.append(current + line.text());
        current.clear();
    }
    return lines;
}

void ShellSession::startWhenSized(const Platform::PseudoTerminalStart &start,
                                  std::chrono::milliseconds wait)
{
    m_pendingStart = std::make_unique<Platform::PseudoTerminalStart>(start);
    m_startDeadline.start(wait);
}

void ShellSession::startPending()
{
    m_startDeadline.stop();
    // Moving the start out empties the pending slot first, so a later resize or timeout cannot
    // start the shell twice.
    if (const std::unique_ptr<Platform::PseudoTerminalStart> start = std::move(m_pendingStart))
        (void)this->start(*start);
}

bool ShellSession::isShellInForeground() const
{
    return m_terminal->isShellInForeground();
}

bool ShellSession::isStarting() const
{
    return m_pendingStart != nullptr || m_terminal->isStarting();
}

bool ShellSession::typeDroppedPaths(const QStringList &paths)
{
    // Typed as any text typed for the user: the same refusal of control characters,
    // and inside paste markers when the program asked for them, so that a line editor
    // takes the paths as text and runs nothing.
    const std::optional<QString> text = droppedPathsText(paths);
    return text && m_bridge->typeText(*text);
}

void ShellSession::handleNotifyPayload(QByteArrayView payload)
{
    // A stateless decoder reads each payload on its own; invalid UTF-8 drops the notification, as
    // does having no handler.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(payload);
    if (decoder.hasError() || !onNotifyRequest)
        return;
    if (const std::optional<TerminalNotifyRequest> request =
            TerminalNotifyRequest::fromOscPayload(text))
        onNotifyRequest(*request);
}

} // namespace Terminal
