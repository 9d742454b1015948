#pragma once

#include "text_recognizer.h"

#include <QList>
#include <QSize>

// Answers every image with the same lines and remembers the sizes of the images it was
// given.
class FakeRecognizer final : public Tools::Contents::TextRecognizer
{
public:
    explicit FakeRecognizer(QList<Tools::Contents::RecognizedLine> lines = {})
        : m_lines(std::move(lines))
    {
    }

    QList<Tools::Contents::RecognizedLine> recognize(const QImage &image) override
    {
        m_images.append(image.size());
        return m_lines;
    }
    const QList<QSize> &images() const { return m_images; }
    void setLines(QList<Tools::Contents::RecognizedLine> lines) { m_lines = std::move(lines); }

private:
    QList<Tools::Contents::RecognizedLine> m_lines;
    QList<QSize> m_images;
};
