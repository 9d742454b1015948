/*
 * Compares test output with golden files below the source folder, or rewrites them when
 * VELMORA_UPDATE_GOLDEN is 1; on a mismatch, the output is written beside the golden file with an
 * .actual suffix.
 */
#include "testsupport/golden.h"

#include <QFile>

namespace TestSupport {

QString sourcePath(const QString &relative)
{
    const QString root = qEnvironmentVariable("VELMORA_SOURCE_DIR", QStringLiteral("."));
    return root + QLatin1Char('/') + relative;
}

bool matchesGolden(const QByteArray &actual, const QString &goldenRelativePath)
{
    const QString path = sourcePath(goldenRelativePath);
    if (qEnvironmentVariableIntValue("VELMORA_UPDATE_GOLDEN") == 1) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(actual) == actual.size();
    }
    QFile golden(path);
    if (golden.open(QIODevice::ReadOnly) && golden.readAll() == actual)
        return true;
    // A golden file that is missing or unreadable counts as a mismatch too.
    QFile out(path + QStringLiteral(".actual"));
    if (out.open(QIODevice::WriteOnly))
        out.write(actual);
    return false;
}

} // namespace TestSupport
