#pragma once

#include <QByteArrayView>
#include <QString>

namespace Terminal {

// What may be logged about bytes sent to a program: the control bytes among them, as
// "ctl=[0d]", and nothing else (not the text, not how long it was). Empty when there
// are no control bytes, so that plain typing leaves no trace at all.
QString describeInputForLog(QByteArrayView bytes);

} // namespace Terminal
