/*
 * Stands in for a text recognizer: every image gets the lines given at construction or by
 * setLines, the deadline is ignored, and each image's size is recorded under the mutex so images()
 * can be read from another thread.
 */
#pragma once

#include "tools/content_text_recognizer.h"

#include <QMutex>

// Answers every image with the same lines and remembers the images it was given.
class FakeRecognizer final : public Tools::TextRecognizer
{
public:
    explicit FakeRecognizer(QList<Tools::RecognizedLine> lines = {}) : m_lines(std::move(lines)) {}

    QList<Tools::RecognizedLine> recognize(const QImage &image,
                                           const Tools::ReadingDeadline &) override
    {
        QMutexLocker lock(&m_mutex);
        // Only the size is kept, so a test can check how many pictures were sent and how large
        // they were.
        m_images.append(image.size());
        return m_lines;
    }
    QList<QSize> images() const
    {
        QMutexLocker lock(&m_mutex);
        return m_images;
    }
    void setLines(QList<Tools::RecognizedLine> lines) { m_lines = std::move(lines); }

private:
    mutable QMutex m_mutex;
    QList<Tools::RecognizedLine> m_lines;
    QList<QSize> m_images;
};
