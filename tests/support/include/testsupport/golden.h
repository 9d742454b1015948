#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

// Path of a file below the source tree (VELMORA_SOURCE_DIR, set by the test runner).
QString sourcePath(const QString &relative);

// Compares actual bytes with a golden file below the source tree. When they differ,
// writes the actual bytes beside it with ".actual" appended for someone to look at,
// and returns false. With VELMORA_UPDATE_GOLDEN=1 the golden file is rewritten.
bool matchesGolden(const QByteArray &actual, const QString &goldenRelativePath);

} // namespace TestSupport
