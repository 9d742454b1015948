#pragma once

#include <QString>

namespace Browser {

// What a move of a tab's folder does to its back and forward lists: moves inside the
// tab's root and moves straight up or down the tree are recorded; a jump between
// unrelated places outside the root starts the history afresh.
enum class HistoryStep
{
    Record,
    Clear
};

HistoryStep historyStep(const QString &previous, const QString &next, const QString &root);

} // namespace Browser
