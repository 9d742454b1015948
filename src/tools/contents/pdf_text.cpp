#include "contents_module.h"
#include "tools/content_text_recognizer.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

// Poppler asks between drawing operations, on the thread that draws.
bool deadlinePassed(const QVariant &payload)
{
    return reinterpret_cast<const Tools::ReadingDeadline *>(payload.value<quintptr>())->hasPassed();
}

} // namespace

extern "C" Q_DECL_EXPORT bool velmoraReadPdf(const QByteArray *bytes, int pages,
                                             bool (*enoughText)(const QString &),
                                             double (*scaleFor)(QSizeF),
                                             const Tools::ReadingDeadline *deadline, QString *text,
                                             QImage *scan)
{
    static_assert(std::is_same_v<decltype(&velmoraReadPdf), Tools::Detail::ReadPdf>);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(*bytes);
    if (!document || document->isLocked())
        return false;
    for (int index = 0; index < std::min(document->numPages(), pages); ++index) {
        if (const std::unique_ptr<Poppler::Page> page = document->page(index))
            *text += page->text(QRectF());
        *text += QLatin1Char('\n');
    }
    if (enoughText(*text))
        return true;
    const std::unique_ptr<Poppler::Page> first = document->page(0);
    if (!first)
        return true;
    // The scale keeps the drawing within the recognition's pixels, whatever size the
    // page claims; a hostile page can still make drawing take for ever, so it stops when
    // the file's time is up.
    const double scale = scaleFor(first->pageSizeF());
    *scan = first->renderToImage(72.0 * scale, 72.0 * scale, -1, -1, -1, -1, Poppler::Page::Rotate0,
                                 nullptr, nullptr, deadlinePassed,
                                 QVariant::fromValue(quintptr(deadline)));
    if (deadline->hasPassed())
        *scan = QImage();
    return true;
}
