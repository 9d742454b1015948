#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QVariant>

namespace Core {

// A small codec for property lists, the format the colour-tag attribute is stored in.
// Reads the binary form ("bplist00") and the XML form; writes the binary form.
// Values map to QVariant: text QString, integer qint64, real double, Boolean bool, data
// QByteArray, date QDateTime (UTC), array QVariantList, dictionary QVariantMap.
// Malformed input (bad offsets, reference cycles, absurd counts) is refused with an
// error, never read past its end. The lists read here are small, so a list that would
// expand to more than 4096 values or 64 Ki characters of text and data (counting each
// shared reference as often as it is used) is refused too; reading stays linear in the
// size of the input.
namespace PropertyList {

Result<QVariant> parse(const QByteArray &bytes);
Result<QVariant> parseBinary(const QByteArray &bytes);
Result<QVariant> parseXml(const QByteArray &bytes);

// Writes a binary property list (format version 1.0). Fails for values of other types.
Result<QByteArray> serializeBinary(const QVariant &value);

} // namespace PropertyList
} // namespace Core
