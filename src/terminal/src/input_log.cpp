/*
 * Lists the control bytes below 0x20 as two-digit hex for a log line, for example "ctl=[1b 0d]";
 * returns an empty string when there are none.
 */
#include "terminal/input_log.h"

#include <QStringList>

namespace Terminal {

QString describeInputForLog(QByteArrayView bytes)
{
    QStringList controls;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20)
            controls.append(QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')));
    }
    if (controls.isEmpty())
        return {};
    return QStringLiteral("ctl=[%1]").arg(controls.join(QLatin1Char(' ')));
}

} // namespace Terminal
