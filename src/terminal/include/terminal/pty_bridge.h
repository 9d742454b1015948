#pragma once

#include "terminal/key_encoder.h"

#include <QObject>

namespace Platform {
class PseudoTerminal;
}

namespace Terminal {

class Emulator;

// Joins an emulator to the pseudo-terminal of its program: output goes into the
// emulator, the emulator's answers and everything the user types go to the program.
// Every byte sent on the user's behalf passes through send(), which logs the control
// characters of a send that holds any, and nothing else. Owned by the terminal session, beside the
// two it joins.
class PtyBridge : public QObject
{
    Q_OBJECT
public:
    PtyBridge(Emulator &emulator, Platform::PseudoTerminal &terminal, QObject *parent = nullptr);

    Emulator &emulator() const { return m_emulator; }
    Platform::PseudoTerminal &terminal() const { return m_terminal; }

    // Bytes for the program, sent as typed.
    void send(QByteArrayView bytes);
    void sendText(const QString &text) { send(text.toUtf8()); }
    // Text typed at the prompt on the user's behalf (an inserted path, the palette's
    // text): refused whole when it holds a control character the line editor would act
    // on, and marked as pasted when the program asked for bracketed paste, so that it
    // never runs anything by itself. False when refused; the caller beeps.
    [[nodiscard]] bool typeText(const QString &text);
    void sendKey(const KeyPress &press);
    void paste(const QString &text);
    // Resizes the screen and tells the program.
    void resize(int columns, int rows);

    // While set, whatever would be sent on the user's behalf is dropped (and logged
    // without its text): the terminal view sets it while it hands a key that switches
    // the input source to the input method, so nothing that key produces reaches the
    // program.
    void setDiscardingInput(bool discarding) { m_discardingInput = discarding; }
    bool isDiscardingInput() const { return m_discardingInput; }

Q_SIGNALS:
    // After the emulator processed a block of output, with that block.
    void outputProcessed(const QByteArray &bytes);
    // After bytes went to the program on the user's behalf.
    void inputSent();
    // After a view gave the screen a size.
    void resized();

private:
    void receive(const QByteArray &bytes);
    void reply(const QByteArray &bytes);

    Emulator &m_emulator;
    Platform::PseudoTerminal &m_terminal;
    bool m_discardingInput = false;
};

} // namespace Terminal
