#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace Core {

// Identifiers are written in files and settings as their 36-character text of upper-case
// hexadecimal digits in groups of 8, 4, 4, 4 and 12.
QString uuidText(const QUuid &id);

// Reads that text in either case; braces, URN prefixes and other lengths are refused.
std::optional<QUuid> parseUuidText(const QString &text);

} // namespace Core
