#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Core {

// A tab's back and forward lists of folder paths. The two lists are stacks whose tops
// are their last entries: a visit pushes the folder being left on `back` and drops the
// forward list; a back move pops `back` and pushes the folder being left on `forward`,
// and a forward move does the mirror image. It lives in memory only; a restored tab
// starts with an empty history. Owned by the tab that holds it.
struct NavigationHistory
{
    QStringList back;
    QStringList forward;

    // Pops the last back entry and remembers `current` for a forward move. Nothing
    // changes and nothing is returned when there is nowhere to go back to.
    std::optional<QString> goBack(const QString &current);
    std::optional<QString> goForward(const QString &current);

    // A visit from `previous` to `next`; equal paths leave both lists alone, since a
    // reload or a repeated report is not a move.
    void recordVisit(const QString &previous, const QString &next);
    void clear();

    bool isEmpty() const { return back.isEmpty() && forward.isEmpty(); }
    bool operator==(const NavigationHistory &) const = default;
};

} // namespace Core
