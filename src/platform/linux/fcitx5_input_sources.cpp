/*
 * Implements Fcitx5InputSources by calling fcitx5's controller object, each call waiting at most
 * 500 ms. The current input method and group come back as a leading string. The group's entries
 * come from InputMethodGroupInfo, and their languages from AvailableInputMethods, both parsed from
 * raw D-Bus arrays of structures. A failed, timed-out or oddly shaped reply turns into an empty
 * result rather than an error.
 */
#include "dbus_input_sources.h"

#include "dbus_helpers.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QHash>

namespace Platform {
namespace {

const QString controllerPath = QStringLiteral("/controller");
const QString controllerInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");
const QString keyboardPrefix = QStringLiteral("keyboard-");

constexpr int callTimeoutMs = 500;

// Fixes the service, controller path, interface and timeout, so callers give only the method and
// its arguments.
std::optional<QList<QVariant>> call(const QDBusConnection &bus, const QString &method,
                                    const QList<QVariant> &arguments = {})
{
    return DBus::callAndWait(bus, Fcitx5InputSources::serviceName, controllerPath,
                             controllerInterface, method, arguments, callTimeoutMs);
}

// Empty when the call failed, returned no arguments, or returned a first argument that is not a
// string.
QString firstString(const std::optional<QList<QVariant>> &arguments)
{
    if (!arguments || arguments->isEmpty() || arguments->first().userType() != QMetaType::QString)
        return {};
    return arguments->first().toString();
}

// Reads an array of structures whose first fields are strings, keeping the first
// `count` of them; anything of another shape gives nothing.
QList<QStringList> stringRows(const QVariant &value, const QString &rowSignature, int count)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return {};
    const auto argument = value.value<QDBusArgument>();
    // The whole array must match, for example "a(ss)" for the row signature "(ss)"; any other
    // shape gives no rows.
    if (argument.currentSignature() != QLatin1Char('a') + rowSignature)
        return {};
    QList<QStringList> rows;
    argument.beginArray();
    while (!argument.atEnd()) {
        argument.beginStructure();
        QStringList row;
        // For "(ssssssb)" with a count of 6, fields 0 to 5 are read as strings, and the trailing
        // boolean is skipped by the loop below.
        for (int field = 0; field < count; ++field) {
            QString text;
            argument >> text;
            row.append(text);
        }
        // The fields past `count` are read off so that endStructure lands at the start of the next
        // row.
        while (!argument.atEnd())
            (void)argument.asVariant();
        argument.endStructure();
        rows.append(row);
    }
    argument.endArray();
    return rows;
}

InputSource sourceFor(const QString &id, const QString &language)
{
    InputSource source;
    source.id = id;
    // For example, "keyboard-us" becomes a keyboard layout whose layout "us" is checked with
    // isLatinKeyboardLayout; any other id is an input mode.
    if (id.startsWith(keyboardPrefix)) {
        source.kind = InputSourceKind::KeyboardLayout;
        source.isASCIICapable = isLatinKeyboardLayout(id.mid(keyboardPrefix.size()));
    } else {
        source.kind = InputSourceKind::InputMode;
    }
    if (!language.isEmpty())
        source.languages = {language};
    return source;
}

} // namespace

const QString Fcitx5InputSources::serviceName = QStringLiteral("org.fcitx.Fcitx5");

Fcitx5InputSources::Fcitx5InputSources(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool Fcitx5InputSources::isAvailable() const
{
    // Asks the bus on every call, so a framework that stops running is seen at once.
    return m_bus.isConnected() && m_bus.interface() &&
           m_bus.interface()->isServiceRegistered(serviceName).value();
}

std::optional<InputSource> Fcitx5InputSources::currentSource() const
{
    const QString id = firstString(call(m_bus, QStringLiteral("CurrentInputMethod")));
    // An empty id means the call failed or returned no current input method.
    if (id.isEmpty())
        return std::nullopt;
    // Taking the matching enabled source gives it its language; an id outside the group is built
    // without one.
    for (const InputSource &source : enabledSources()) {
        if (source.id == id)
            return source;
    }
    return sourceFor(id, {});
}

QList<InputSource> Fcitx5InputSources::enabledSources() const
{
    const QString group = firstString(call(m_bus, QStringLiteral("CurrentInputMethodGroup")));
    const auto info = call(m_bus, QStringLiteral("InputMethodGroupInfo"), {group});
    // InputMethodGroupInfo's second argument holds the group's entries, so a reply with fewer than
    // two arguments gives no sources.
    if (group.isEmpty() || !info || info->size() < 2)
        return {};
    // The languages are listed with every installed input method, (unique name, name,
    // native name, icon, label, language, configurable).
    QHash<QString, QString> languages;
    if (const auto available = call(m_bus, QStringLiteral("AvailableInputMethods"));
        available && !available->isEmpty()) {
        for (const QStringList &row :
             stringRows(available->first(), QStringLiteral("(ssssssb)"), 6))
            languages.insert(row.at(0), row.at(5));
    }
    QList<InputSource> sources;
    // Only each entry's first field, its id, is used; entries with an empty id are dropped.
    for (const QStringList &item : stringRows(info->at(1), QStringLiteral("(ss)"), 1)) {
        if (!item.first().isEmpty())
            sources.append(sourceFor(item.first(), languages.value(item.first())));
    }
    return sources;
}

bool Fcitx5InputSources::selectSource(const QString &id)
{
    // True means a reply came back, not that the input method actually changed.
    return call(m_bus, QStringLiteral("SetCurrentIM"), {id}).has_value();
}

} // namespace Platform
