/*
 * Builds one map of default values for a fixed set of settings, each keyed by the setting's name,
 * and registers it with the user defaults. It also reads an interface language chosen on the
 * command line.
 */
#include "app/app_settings.h"

namespace App::Settings {
namespace {

template <typename T> void put(QVariantMap &map, const Core::Setting<T> &setting)
{
    map.insert(setting.name(), QVariant::fromValue(setting.defaultValue));
}

} // namespace

QVariantMap registeredDefaults()
{
    QVariantMap map;
    put(map, terminalNotifyEnabled);
    put(map, terminalNotifyDelay);
    put(map, terminalNotifySound);
    put(map, terminalNotifyDoneSound);
    put(map, terminalNotifyIdleThreshold);
    put(map, terminalUseMetal);
    put(map, paneFocusFollowsMouse);
    return map;
}

void registerDefaults(Core::UserDefaults &defaults)
{
    defaults.registerDefaults(registeredDefaults());
}

std::optional<Core::AppLanguage> languageOverride(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--lang"));
    // Only the argument right after the first "--lang" counts. A "--lang" that ends the list gives
    // no override, and so does a code that Core::appLanguage does not accept.
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return Core::appLanguage(arguments.at(at + 1));
}

} // namespace App::Settings
