#pragma once

#include <QString>

#include <optional>

namespace Platform {

// The keyboard input sources (layouts and input methods) of the desktop: the terminal
// switches to a Latin layout when it takes focus at a shell prompt and back to the
// Japanese input mode on request.
class InputSources
{
public:
    virtual ~InputSources() = default;

    // False when no input-method framework answers; every switch then does nothing.
    virtual bool isAvailable() const = 0;
    virtual std::optional<QString> currentSourceID() const = 0;
    virtual bool isCurrentASCIICapable() const = 0;
    // Each returns whether the source was changed.
    virtual bool switchToASCII() = 0;
    virtual bool switchToJapaneseInputMode() = 0;
};

// Used when neither fcitx5 nor IBus is present: the keyboard stays as it is.
class NullInputSources final : public InputSources
{
public:
    bool isAvailable() const override { return false; }
    std::optional<QString> currentSourceID() const override { return std::nullopt; }
    bool isCurrentASCIICapable() const override { return true; }
    bool switchToASCII() override { return false; }
    bool switchToJapaneseInputMode() override { return false; }
};

} // namespace Platform
