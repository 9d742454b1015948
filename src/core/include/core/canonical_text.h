#pragma once

#include <QString>

namespace Core {

// Texts typed with a decomposed accent and the same texts typed precomposed are one
// text to the user: compare them under Unicode canonical equivalence, without case
// folding or trimming.
inline bool isCanonicallyEqual(const QString &a, const QString &b)
{
    return a == b ||
           a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace Core
