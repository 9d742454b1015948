/*
 * Keeps two stacks of visited locations: back and forward each pop the target from one stack and
 * push the current location onto the other, while a new visit pushes the previous location and
 * empties forward.
 */
#include "core/navigation_history.h"

namespace Core {

namespace {

std::optional<QString> step(QStringList &from, QStringList &to, const QString &current)
{
    if (from.isEmpty())
        return std::nullopt;
    QString target = from.takeLast();
    to.append(current);
    return target;
}

} // namespace

std::optional<QString> NavigationHistory::goBack(const QString &current)
{
    return step(back, forward, current);
}

std::optional<QString> NavigationHistory::goForward(const QString &current)
{
    return step(forward, back, current);
}

void NavigationHistory::recordVisit(const QString &previous, const QString &next)
{
    if (previous == next)
        return;
    back.append(previous);
    forward.clear();
}

void NavigationHistory::clear()
{
    back.clear();
    forward.clear();
}

} // namespace Core
