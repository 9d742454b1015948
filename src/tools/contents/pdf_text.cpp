#include "contents_decoders.h"
#include "contents_extraction.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <memory>

namespace Tools::Contents {
namespace {

// A PDF's text layer is read from its first two pages only.
constexpr int pagesRead = 2;

} // namespace

// Neither the text extraction nor the drawing is bounded in time here: a hostile page can
// make either take minutes, and the program kills the helper when the file's time is up.
bool readPdf(const QByteArray &bytes, QString &text, QImage &scan)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document || document->isLocked())
        return false;
    for (int index = 0; index < std::min(document->numPages(), pagesRead); ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        const QString pageText = page ? page->text(QRectF()) : QString();
        // Each page ends in one line feed; the library ends a page of several lines with one.
        text += pageText;
        if (!pageText.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
    }
    if (hasEnoughText(text))
        return true;
    // The scale keeps the drawing within the recognition's pixels, whatever size the page
    // claims.
    if (const std::unique_ptr<Poppler::Page> first = document->page(0)) {
        const double scale = renderScale(first->pageSizeF());
        scan = first->renderToImage(72.0 * scale, 72.0 * scale);
    }
    return true;
}

} // namespace Tools::Contents
