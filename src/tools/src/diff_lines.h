#pragma once

#include "tools/diff_engine.h"
#include "tools/diff_script.h"

#include <functional>
#include <vector>

namespace Tools {

// The lines of a diff as the sheet shows them: each step with the text of its line,
// from the left side for common and removed lines, from the right for added ones.
// Without `rightLine` the added lines are left empty, for setAddedTexts to fill.
QList<DiffLine> diffLines(const std::vector<DiffStep> &steps,
                          const std::function<QString(qsizetype)> &leftLine,
                          const std::function<QString(qsizetype)> &rightLine);
// Gives the added lines of `lines` their texts, the right side's lines in order.
void setAddedTexts(QList<DiffLine> &lines, const std::function<QString(qsizetype)> &rightLine);

} // namespace Tools
