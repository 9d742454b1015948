/*
 * Joins an emulator to a pseudo-terminal: bytes from the terminal are fed to the emulator, the
 * emulator's answers are written back, and user input is encoded by the emulator's current modes
 * and written through send. A resize goes through the emulator first, so the terminal is given the
 * size the emulator ends with.
 */
#include "terminal/pty_bridge.h"

#include "core/logging.h"
#include "core/terminal_text.h"
#include "platform/pseudo_terminal.h"
#include "terminal/emulator.h"
#include "terminal/input_log.h"

namespace Terminal {
namespace {

// A program that asks for reports without reading its input would otherwise grow the
// queue by more than it prints; past this much waiting, further answers are dropped.
constexpr qsizetype maxPendingReplies = 64 * 1024;

} // namespace

PtyBridge::PtyBridge(Emulator &emulator, Platform::PseudoTerminal &terminal, QObject *parent)
    : QObject(parent), m_emulator(emulator), m_terminal(terminal)
{
    connect(&terminal, &Platform::PseudoTerminal::bytesReceived, this, &PtyBridge::receive);
    connect(&emulator, &Emulator::responseReady, this, &PtyBridge::reply);
}

void PtyBridge::reply(const QByteArray &bytes)
{
    // An answer is dropped whole, never cut: with 65530 bytes pending, a 10-byte answer would
    // reach 65540 and is not written.
    if (m_terminal.pendingWriteSize() + bytes.size() > maxPendingReplies)
        return;
    m_terminal.write(bytes);
}

void PtyBridge::send(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // The description is built before the discard check, so dropped input is logged too.
    const QString controls = describeInputForLog(bytes);
    if (m_discardingInput) {
        qCInfo(lcTerminalKeys).noquote() << "dropped while switching the input source" << controls;
        return;
    }
    if (!controls.isEmpty())
        qCInfo(lcTerminalKeys).noquote() << "send" << controls;
    m_terminal.write(bytes);
    // Emitted only after the bytes were actually written.
    Q_EMIT inputSent();
}

void PtyBridge::sendKey(const KeyPress &press)
{
    send(encodeKey(press, m_emulator.inputModes()));
}

void PtyBridge::paste(const QString &text)
{
    // An empty paste writes nothing and emits nothing.
    if (!text.isEmpty())
        send(encodePaste(text, m_emulator.isBracketedPaste()));
}

bool PtyBridge::typeText(const QString &text)
{
    // Text that cannot be typed sends nothing and returns false.
    if (!Core::TerminalText::isTypeable(text))
        return false;
    send(encodeTypedText(text, m_emulator.isBracketedPaste()));
    return true;
}

void PtyBridge::resize(int columns, int rows)
{
    m_emulator.resize(columns, rows);
    // Reads the size back from the emulator rather than passing the request on.
    m_terminal.resize(m_emulator.columns(), m_emulator.rows());
    Q_EMIT resized();
}

void PtyBridge::receive(const QByteArray &bytes)
{
    m_emulator.feed(bytes);
    // Emitted after feed, so listeners see the screen with these bytes already applied.
    Q_EMIT outputProcessed(bytes);
}

} // namespace Terminal
