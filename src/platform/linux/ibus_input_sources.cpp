/*
 * Reads and switches the IBus input engines over D-Bus and finds the address of the IBus bus.
 * Every request goes through `call` to the one IBus object. Each engine description, whether from
 * a property or a method's reply, is parsed by `readEngine` and turned into an `InputSource` by
 * `sourceFor`. `enabledSources` prefers the daemon's active engines. When there are none, it asks
 * by name for the engines in the preload setting, which `ibusPreloadSetting` reads through
 * GSettings.
 */
#include "dbus_input_sources.h"

#include "dbus_helpers.h"
#include "gio_library.h"
#include "platform/small_file.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

namespace Platform {
namespace {

const QString ibusService = QStringLiteral("org.freedesktop.IBus");
const QString ibusPath = QStringLiteral("/org/freedesktop/IBus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString layoutPrefix = QStringLiteral("xkb:");

// The timeout given to every request made through `call`.
constexpr int callTimeoutMs = 500;

// A serialised engine description starts with its type name, its attachments and then
// name, long name, description, language, licence, author, icon and layout.
const QString engineSignaturePrefix = QStringLiteral("(sa{sv}ssssssss");

// The three strings of an engine description that are kept: its name, which becomes the source's
// id, its language and its layout.
struct EngineDesc
{
    QString name;
    QString language;
    QString layout;
};

// Returns the reply's arguments, or nothing when `callAndWait` gives none.
std::optional<QList<QVariant>> call(const QDBusConnection &bus, const QString &interface,
                                    const QString &method, const QList<QVariant> &arguments)
{
    return DBus::callAndWait(bus, ibusService, ibusPath, interface, method, arguments,
                             callTimeoutMs);
}

// Reads one property of the IBus interface; a missing reply and one with no arguments both count
// as absent.
std::optional<QVariant> property(const QDBusConnection &bus, const QString &name)
{
    const auto reply = call(bus, propertiesInterface, QStringLiteral("Get"), {ibusService, name});
    if (!reply || reply->isEmpty())
        return std::nullopt;
    return reply->first();
}

// The signature is checked before anything is read, so a structure of another shape is refused
// rather than misread.
std::optional<EngineDesc> readEngine(const QVariant &value)
{
    const QVariant inner = DBus::unwrapped(value);
    if (inner.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const auto argument = inner.value<QDBusArgument>();
    if (!argument.currentSignature().startsWith(engineSignaturePrefix))
        return std::nullopt;
    argument.beginStructure();
    QString typeName;
    QVariantMap attachments;
    QStringList fields;
    argument >> typeName >> attachments;
    // The eight strings in their serialised order: index 0 is the name, 3 the language and 7 the
    // layout.
    for (int field = 0; field < 8; ++field) {
        QString text;
        argument >> text;
        fields.append(text);
    }
    // Whatever follows the eight strings is read and dropped, so `endStructure` finds the argument
    // at the structure's end.
    while (!argument.atEnd())
        (void)argument.asVariant();
    argument.endStructure();
    return EngineDesc{fields.at(0), fields.at(3), fields.at(7)};
}

// Engines named with "xkb:" are keyboard layouts, whose ASCII capability is judged from the layout
// name; all others are input modes and keep the default. A non-empty language becomes the only
// entry of `languages`.
InputSource sourceFor(const EngineDesc &engine)
{
    InputSource source;
    source.id = engine.name;
    if (engine.name.startsWith(layoutPrefix)) {
        source.kind = InputSourceKind::KeyboardLayout;
        source.isASCIICapable = isLatinKeyboardLayout(engine.layout);
    } else {
        source.kind = InputSourceKind::InputMode;
    }
    if (!engine.language.isEmpty())
        source.languages = {engine.language};
    return source;
}

// The display part of the address file's name: "unix-0" for ":0.0", "host-10" for
// "host:10.0", the Wayland socket name without an X display.
QString displayTag()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
        return wayland.isEmpty() ? QString() : QStringLiteral("unix-") + wayland;
    }
    // Only the last colon splits the host from the number; a DISPLAY without a colon gives an
    // empty tag, and `ibusAddress` then finds no address.
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    QString host = display.left(colon);
    QString number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf(QLatin1Char('.')); dot >= 0)
        number.truncate(dot);
    if (host.isEmpty())
        host = QStringLiteral("unix");
    return host + QLatin1Char('-') + number;
}

// The engines of an "av" value (the daemon's engine lists), in their order.
QList<InputSource> enginesOf(const QVariant &value)
{
    // Any value other than a D-Bus argument of signature "av" gives an empty list. Entries that do
    // not parse or have no name are skipped, and the rest keep their order.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return {};
    const auto list = value.value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("av"))
        return {};
    QList<InputSource> sources;
    list.beginArray();
    while (!list.atEnd()) {
        QDBusVariant item;
        list >> item;
        if (const auto engine = readEngine(item.variant()); engine && !engine->name.isEmpty())
            sources.append(sourceFor(*engine));
    }
    list.endArray();
    return sources;
}

} // namespace

// An empty result means no address was found; the environment variable wins over the file.
QString ibusAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("IBUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString machine = QString::fromLatin1(QSysInfo::machineUniqueId());
    const QString tag = displayTag();
    // Both parts of the file's name are needed; for machine id "m" and DISPLAY ":0" the file is
    // "m-unix-0" in the bus folder.
    if (machine.isEmpty() || tag.isEmpty())
        return {};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/ibus/bus");
    // The file holds a few short lines; anything longer is not the daemon's. Read without
    // waiting, so that a FIFO under the file's name is refused.
    constexpr qint64 longestFile = 4096;
    const Result<QByteArray> contents =
        readSmallFile(QDir(folder).filePath(machine + QLatin1Char('-') + tag), longestFile);
    if (!contents)
        return {};
    const QByteArray key = "IBUS_ADDRESS=";
    // The first line carrying the key wins: "IBUS_ADDRESS=unix:path=/x" gives "unix:path=/x",
    // trimmed.
    for (const QByteArray &line : contents->split('\n')) {
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()).trimmed());
    }
    return {};
}

IBusInputSources::IBusInputSources(QDBusConnection bus, PreloadSetting preloadSetting)
    : m_bus(std::move(bus)), m_preloadSetting(std::move(preloadSetting))
{
}

QStringList IBusInputSources::ibusPreloadSetting()
{
    // Without the GIO functions there is no setting to read, and the list is empty.
    const GioFunctions *g = gio();
    if (!g)
        return {};
    GSettingsSchemaSource *schemas = g->g_settings_schema_source_get_default();
    // The lookup also searches parent schema sources (the TRUE argument); a missing source or
    // schema gives an empty list.
    GSettingsSchema *schema =
        schemas ? g->g_settings_schema_source_lookup(schemas, "org.freedesktop.ibus.general", TRUE)
                : nullptr;
    if (!schema)
        return {};
    QStringList names;
    // A schema without the key also gives an empty list; the string array, the settings object and
    // the schema are each released once read.
    if (g->g_settings_schema_has_key(schema, "preload-engines")) {
        GSettings *settings = g->g_settings_new_full(schema, nullptr, nullptr);
        gchar **values = g->g_settings_get_strv(settings, "preload-engines");
        for (gchar **value = values; value && *value; ++value)
            names.append(QString::fromUtf8(*value));
        g_strfreev(values);
        g->g_object_unref(settings);
    }
    g->g_settings_schema_unref(schema);
    return names;
}

// Reports only whether the connection is up, not whether the daemon answers.
bool IBusInputSources::isAvailable() const
{
    return m_bus.isConnected();
}

// A missing property, or an engine that does not parse or has no name, gives no source.
std::optional<InputSource> IBusInputSources::currentSource() const
{
    const auto value = property(m_bus, QStringLiteral("GlobalEngine"));
    if (!value)
        return std::nullopt;
    const auto engine = readEngine(*value);
    if (!engine || engine->name.isEmpty())
        return std::nullopt;
    return sourceFor(*engine);
}

QList<InputSource> IBusInputSources::enabledSources() const
{
    if (const auto active = property(m_bus, QStringLiteral("ActiveEngines"))) {
        // The property comes wrapped in a variant, so it is unwrapped before it is read as a list.
        if (QList<InputSource> sources = enginesOf(DBus::unwrapped(*active)); !sources.isEmpty())
            return sources;
    }
    // Reached when ActiveEngines is missing or holds no usable engine; an unset setting function
    // counts as no names.
    const QStringList names = m_preloadSetting ? m_preloadSetting() : QStringList();
    if (names.isEmpty())
        return {};
    const auto reply =
        call(m_bus, ibusService, QStringLiteral("GetEnginesByNames"), {QVariant(names)});
    if (!reply || reply->isEmpty())
        return {};
    return enginesOf(reply->first());
}

bool IBusInputSources::selectSource(const QString &id)
{
    // True as soon as the call gets a reply; whether the engine actually changed is not checked.
    return call(m_bus, ibusService, QStringLiteral("SetGlobalEngine"), {id}).has_value();
}

} // namespace Platform
