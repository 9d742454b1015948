#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {

enum class InputSourceKind
{
    // A plain keyboard layout ("us", "de", "jp").
    KeyboardLayout,
    // An input method that composes text (a kana-kanji converter and the like).
    InputMode,
};

// One keyboard input source the user has enabled.
struct InputSource
{
    QString id;
    InputSourceKind kind = InputSourceKind::KeyboardLayout;
    bool isSelectable = true;
    // Types Latin letters and ASCII signs as they are printed on a US keyboard.
    bool isASCIICapable = false;
    // Language codes, the main one first ("ja").
    QStringList languages;

    bool operator==(const InputSource &) const = default;
};

// The keyboard input sources (layouts and input methods) of the desktop: the terminal
// switches to a Latin layout when it takes focus at a shell prompt and back to the
// Japanese input mode on request. A backend answers three questions (the current
// source, the enabled ones, select one); the choice of which source to switch to is
// made here once for every backend. One instance serves the whole process, so the
// source replaced by the last switch to ASCII is remembered across terminal views.
class InputSources
{
public:
    virtual ~InputSources() = default;

    // False when no input-method framework answers; every switch then does nothing.
    virtual bool isAvailable() const = 0;
    virtual std::optional<InputSource> currentSource() const = 0;
    // In the order the user arranged them.
    virtual QList<InputSource> enabledSources() const = 0;
    // Whether the framework took the change.
    virtual bool selectSource(const QString &id) = 0;
    // The id of the US layout in this framework, the preferred ASCII layout.
    virtual QString usLayoutID() const = 0;
    // "fcitx5", "IBus", or "none" when no framework answers.
    virtual QString frameworkName() const = 0;

    // False without a current source.
    bool isCurrentASCIICapable() const;
    // Selects an ASCII layout when the current source is not one, remembering the
    // source it replaced. Returns whether the source was changed.
    bool switchToASCII();
    // Selects a Japanese input mode: the one the last switch to ASCII replaced when it
    // is still enabled, else the first that is not a Roman-letter mode, else the first.
    bool switchToJapaneseInputMode();

    // The enabled ASCII layout to switch to: "us" when enabled, else the first.
    std::optional<InputSource> findASCIIKeyboardLayout() const;
    std::optional<InputSource> findJapaneseInputMode() const;
    std::optional<QString> previousSourceID() const { return m_previousSourceID; }

private:
    std::optional<QString> m_previousSourceID;
};

// Used when neither fcitx5 nor IBus is present: the keyboard stays as it is.
class NullInputSources final : public InputSources
{
public:
    bool isAvailable() const override { return false; }
    std::optional<InputSource> currentSource() const override { return std::nullopt; }
    QList<InputSource> enabledSources() const override { return {}; }
    bool selectSource(const QString &) override { return false; }
    QString usLayoutID() const override { return {}; }
    QString frameworkName() const override { return QStringLiteral("none"); }
};

// Whether an XKB layout name ("us", "de(nodeadkeys)", "ru") types Latin letters.
bool isLatinKeyboardLayout(const QString &layout);

// The framework that runs in this session: fcitx5 when it owns its bus name, else IBus
// when its bus answers, else the null backend; chosen when the sources are first asked.
std::unique_ptr<InputSources> makeDesktopInputSources();

} // namespace Platform
