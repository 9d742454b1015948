#include "contents_module.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <memory>
#include <type_traits>

namespace {

bool renderTookTooLong(const QVariant &deadline)
{
    return std::chrono::steady_clock::now().time_since_epoch().count() > deadline.toLongLong();
}

} // namespace

extern "C" Q_DECL_EXPORT bool velmoraReadPdf(const QByteArray *bytes, int pages,
                                             bool (*enoughText)(const QString &),
                                             double (*scaleFor)(double), qint64 renderBudgetMs,
                                             QString *text, QImage *scan)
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
    const double scale = scaleFor(first->pageSizeF().width());
    // A hostile page can make drawing take for ever; past the deadline it is abandoned.
    const qint64 deadline =
        (std::chrono::steady_clock::now() + std::chrono::milliseconds(renderBudgetMs))
            .time_since_epoch()
            .count();
    *scan = first->renderToImage(72.0 * scale, 72.0 * scale, -1, -1, -1, -1, Poppler::Page::Rotate0,
                                 nullptr, nullptr, renderTookTooLong, QVariant(deadline));
    return true;
}
