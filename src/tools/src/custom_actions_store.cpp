/*
 * Keeps the user's custom actions in user defaults as a compact JSON array of objects with string
 * id, name and command. The constructor reads the list once; each mutating method changes the
 * in-memory list, then save writes the whole list back and emits actionsChanged. Decoding is all
 * or nothing: one malformed entry rejects the stored list.
 */
#include "tools/custom_actions_store.h"

#include "core/localized_text.h"
#include "core/user_defaults.h"
#include "core/uuid_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Tools {

namespace {

const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString commandKey = QStringLiteral("command");

std::optional<Core::CustomAction> decodeAction(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(idKey);
    const QJsonValue name = object.value(nameKey);
    const QJsonValue command = object.value(commandKey);
    // A missing or non-string field rejects the entry; extra keys are ignored.
    if (!value.isObject() || !id.isString() || !name.isString() || !command.isString())
        return std::nullopt;
    const std::optional<QUuid> uuid = Core::parseUuidText(id.toString());
    if (!uuid)
        return std::nullopt;
    // The id is rewritten in the form uuidText gives, so lookups compare that form rather than the
    // stored spelling.
    return Core::CustomAction{Core::uuidText(*uuid), name.toString(), command.toString()};
}

} // namespace

QByteArray encodeCustomActions(const QList<Core::CustomAction> &actions)
{
    QJsonArray array;
    for (const Core::CustomAction &action : actions)
        array.append(
            QJsonObject{{idKey, action.id}, {nameKey, action.name}, {commandKey, action.command}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<Core::CustomAction>> decodeCustomActions(const QByteArray &stored)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored, &error);
    // Invalid JSON or a top level that is not an array gives nullopt, while "[]" gives an empty
    // list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Core::CustomAction> actions;
    for (const QJsonValue &value : document.array()) {
        std::optional<Core::CustomAction> action = decodeAction(value);
        // One bad entry rejects the whole list, which the constructor then keeps aside.
        if (!action)
            return std::nullopt;
        actions.append(std::move(*action));
    }
    return actions;
}

CustomActionsStore::CustomActionsStore(Core::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    // An unreadable list is kept beside it, so that the first change, which writes the
    // list anew, does not lose the actions the user had.
    if (auto stored = decodeCustomActions(defaults.data(settingsKey)))
        m_actions = std::move(*stored);
    else
        defaults.keepAside(settingsKey);
}

// Entries with an empty name or command stay stored, as a fresh one from add does, but are not
// offered here.
QList<Core::CustomAction> CustomActionsStore::usableActions() const
{
    QList<Core::CustomAction> usable;
    for (const Core::CustomAction &action : m_actions)
        if (!action.name.isEmpty() && !action.command.isEmpty())
            usable.append(action);
    return usable;
}

std::optional<Core::CustomAction> CustomActionsStore::action(const QString &id) const
{
    // The first action with that id, ids from add being fresh UUIDs.
    for (const Core::CustomAction &action : m_actions)
        if (action.id == id)
            return action;
    return std::nullopt;
}

Core::CustomAction CustomActionsStore::add()
{
    Core::CustomAction action{
        Core::uuidText(QUuid::createUuid()),
        Core::localizedText(QStringLiteral("新しいアクション"), QStringLiteral("New Action")),
        QString()};
    // The new action has an empty command, so usableActions leaves it out until setCommand fills
    // it.
    m_actions.append(action);
    save();
    return action;
}

void CustomActionsStore::remove(const QString &id)
{
    // An unknown id removes nothing, yet the list is still saved and actionsChanged emitted;
    // setName and setCommand behave the same.
    m_actions.removeIf([&id](const Core::CustomAction &action) { return action.id == id; });
    save();
}

void CustomActionsStore::setName(const QString &id, const QString &name)
{
    for (Core::CustomAction &action : m_actions)
        if (action.id == id)
            action.name = name;
    save();
}

void CustomActionsStore::setCommand(const QString &id, const QString &command)
{
    for (Core::CustomAction &action : m_actions)
        if (action.id == id)
            action.command = command;
    save();
}

void CustomActionsStore::save()
{
    // The whole list is rewritten on every change.
    m_defaults.setValue(settingsKey, encodeCustomActions(m_actions));
    Q_EMIT actionsChanged();
}

} // namespace Tools
