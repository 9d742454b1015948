/*
 * Builds labels whose text shows literally, never read as rich text.
 */
#include "ui/plain_text.h"

#include <QLabel>

namespace Browser::Ui {

QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace Browser::Ui
