#pragma once

#include "platform/input_sources.h"

#include <QDBusConnection>

#include <functional>

namespace Platform {

// fcitx5 through its controller object on the session bus. Its input methods come in
// groups; the enabled sources are the entries of the current group, and a keyboard
// layout entry is named "keyboard-" and the XKB layout.
class Fcitx5InputSources final : public InputSources
{
public:
    explicit Fcitx5InputSources(QDBusConnection bus = QDBusConnection::sessionBus());

    static const QString serviceName;

    bool isAvailable() const override;
    std::optional<InputSource> currentSource() const override;
    QList<InputSource> enabledSources() const override;
    bool selectSource(const QString &id) override;
    QString usLayoutID() const override { return QStringLiteral("keyboard-us"); }
    QString frameworkName() const override { return QStringLiteral("fcitx5"); }

private:
    QDBusConnection m_bus;
};

// IBus through its daemon's own bus (not the session bus). The enabled sources are the
// engines the user preloaded; a keyboard layout engine is named "xkb:" and carries its
// layout. The daemon takes the preloaded list as a property it never lets anyone read
// back, and shows the engines it holds as "ActiveEngines"; when it holds none yet (no
// panel told it the list), the list comes from IBus's own settings.
class IBusInputSources final : public InputSources
{
public:
    using PreloadSetting = std::function<QStringList()>;

    explicit IBusInputSources(QDBusConnection bus,
                              PreloadSetting preloadSetting = ibusPreloadSetting);

    bool isAvailable() const override;
    std::optional<InputSource> currentSource() const override;
    QList<InputSource> enabledSources() const override;
    bool selectSource(const QString &id) override;
    QString usLayoutID() const override { return QStringLiteral("xkb:us::eng"); }
    QString frameworkName() const override { return QStringLiteral("IBus"); }

    // The engine names of IBus's "preload-engines" setting; empty when IBus's settings
    // are not installed.
    static QStringList ibusPreloadSetting();

private:
    QDBusConnection m_bus;
    PreloadSetting m_preloadSetting;
};

// Where the IBus daemon of this display listens: $IBUS_ADDRESS, else the address file
// the daemon writes under the configuration folder; empty when neither says.
QString ibusAddress();

} // namespace Platform
