#pragma once

#include "tools/diff_engine.h"

namespace Tools {

// Sorts folder rows by path as people read names: the root collation of Unicode with
// runs of digits compared by their value and letter case ignored. Paths that collate
// as equal keep a fixed order by their code points.
void sortByPath(QList<FolderDiffEntry> &rows);

} // namespace Tools
