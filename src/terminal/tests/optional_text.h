#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// A text that may be absent, as a column of data-driven tests. Declared once here: tests
// built into one source would otherwise declare the same meta-type twice.
using OptionalText = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalText)
