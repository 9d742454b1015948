#pragma once

#include "core/notification_names.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Core {
class UserDefaults;
}

namespace Tools {

// The list as stored under "customActions": compact UTF-8 JSON, an array of objects with
// the keys "id" (upper-case UUID text), "name" and "command". Reading needs all three
// keys in every object (others are ignored) and an id that is a UUID in either case; any
// fault makes the whole value unreadable.
QByteArray encodeCustomActions(const QList<Core::CustomAction> &actions);
std::optional<QList<Core::CustomAction>> decodeCustomActions(const QByteArray &stored);

// The user's custom actions in their order (the order of creation), kept in the
// settings. Every change writes the whole list at once, keystroke by keystroke while a
// name or command is edited. A stored value that cannot be read shows as an empty list,
// is copied to "customActions.broken" and stays in place until the first change
// replaces it. One instance, made by the
// application and handed to the settings page, the browsers and the palette; main
// thread only.
class CustomActionsStore : public QObject
{
    Q_OBJECT
public:
    static inline const QString settingsKey = QStringLiteral("customActions");

    explicit CustomActionsStore(Core::UserDefaults &defaults, QObject *parent = nullptr);

    const QList<Core::CustomAction> &actions() const { return m_actions; }
    // What menus and the palette offer: actions whose name and command are both
    // non-empty, in list order.
    QList<Core::CustomAction> usableActions() const;
    std::optional<Core::CustomAction> action(const QString &id) const;

    // Appends an action with a new identifier, the name "New Action" in the interface
    // language of this moment and an empty command, and returns it.
    Core::CustomAction add();
    // Removes every action with this identifier; saves even when none matched.
    void remove(const QString &id);
    void setName(const QString &id, const QString &name);
    void setCommand(const QString &id, const QString &command);

Q_SIGNALS:
    void actionsChanged();

private:
    void save();

    Core::UserDefaults &m_defaults;
    QList<Core::CustomAction> m_actions;
};

} // namespace Tools
