#pragma once

#include <QString>
#include <QStringList>

namespace Window {

// Moves dropped items into a folder, one by one, and answers how many moved. An item
// already in that folder, and a folder dropped into itself or below itself, stay where
// they are. A taken name gets the next free number ("report 2.pdf"); nothing is ever
// replaced. An item that fails to move sounds the error beep and the rest go on.
// Items on another file system cannot be renamed across and fail the same way.
int moveDroppedItems(const QStringList &paths, const QString &destination);

// "name.ext", "name 2.ext", "name 3.ext", ...: the n-th candidate for a free name.
QString numberedName(const QString &name, int number, bool isFolder);

} // namespace Window
