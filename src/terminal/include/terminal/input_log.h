#pragma once

#include <QByteArrayView>
#include <QString>

namespace Terminal {

// What may be logged about bytes sent to a program: how many there were and which
// control characters among them ("len=12 ctl=[0d]"), never the text itself.
QString describeInputForLog(QByteArrayView bytes);

} // namespace Terminal
