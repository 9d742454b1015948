#pragma once

#include <QString>
#include <QStringView>

#include <unicode/unistr.h>

namespace Tools {

// A read-only ICU view of a Qt text, sharing its UTF-16 buffer: offsets are the same in
// both. The text must outlive the view.
inline icu::UnicodeString icuView(QStringView text)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()),
                              int32_t(text.size()));
}

inline QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace Tools
