/*
 * Builds once, from the VEL_NOTIFICATION_NAMES list, a table of notification names with their
 * receivers, and answers from it with every name and with whether a name goes to the target
 * window.
 */
#include "core/notification_names.h"

#include <QList>

#include <algorithm>

namespace Core::Names {

namespace {

struct Entry
{
    QString name;
    Receiver receiver;
};

const QList<Entry> &entries()
{
#define VEL_NOTIFICATION_NAME_ENTRY(name, receiver) Entry{name, Receiver::receiver},
    // Each list item expands to one Entry, so the table and allNames keep the list's order.
    static const QList<Entry> table{VEL_NOTIFICATION_NAMES(VEL_NOTIFICATION_NAME_ENTRY)};
#undef VEL_NOTIFICATION_NAME_ENTRY
    return table;
}

} // namespace

const QStringList &allNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const Entry &entry : entries())
            list.append(entry.name);
        return list;
    }();
    return names;
}

bool isWindowTargeted(const QString &name)
{
    return std::any_of(entries().cbegin(), entries().cend(), [&](const Entry &entry) {
        return entry.name == name && entry.receiver == Receiver::TargetWindow;
    });
}

} // namespace Core::Names
