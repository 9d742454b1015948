/*
 * Renders the first page of a PDF, read from a QIODevice, into a QImage whose longer side is
 * `edge` pixels, within a time budget and a stop token. Poppler's debug output is silenced once
 * per process before loading. The render call gets an abort callback that reads a PageDeadline on
 * this call's stack, passed through a QVariant as an integer address. The flags it leaves set tell
 * the caller why drawing ended. Every failure returns false and writes a message into `error`.
 */
#include "pdf_first_page.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QVariant>

#include <poppler/qt6/poppler-qt6.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <type_traits>

namespace {

// Installs a handler that drops Poppler's debug and error messages; call_once keeps threads that
// call here together from installing it twice.
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(
        once, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, {}); });
}

// When a page's drawing must stop: its time is up, or the application quits. Poppler
// asks between drawing operations, on the thread that draws.
struct PageDeadline
{
    QDeadlineTimer deadline;
    const std::stop_token *stop = nullptr;
    bool expired = false;
    bool stopped = false;
};

// The flags stay set once set, so after rendering the caller sees every cause that was met, even
// if drawing ran on.
bool pageDeadlinePassed(const QVariant &payload)
{
    auto *deadline = reinterpret_cast<PageDeadline *>(payload.value<quintptr>());
    deadline->expired = deadline->expired || deadline->deadline.hasExpired();
    deadline->stopped = deadline->stopped || (deadline->stop && deadline->stop->stop_requested());
    return deadline->expired || deadline->stopped;
}

// Lets a caller store the message and return false in one statement.
bool failWith(QString *error, const QString &text)
{
    *error = text;
    return false;
}

} // namespace

extern "C" Q_DECL_EXPORT bool velmoraRenderFirstPdfPage(QIODevice *device, int edge,
                                                        qint64 budgetMs,
                                                        const std::stop_token *stop, QImage *image,
                                                        QString *error)
{
    // Keeps the exported signature in step with the pointer type that callers load it as; any
    // mismatch fails the build.
    static_assert(
        std::is_same_v<decltype(&velmoraRenderFirstPdfPage), Core::Detail::RenderFirstPdfPage>);
    silencePoppler();
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(device);
    // Encrypted documents and documents without pages are refused before any page is asked for.
    if (!document || document->isLocked() || document->numPages() < 1)
        return failWith(error, QStringLiteral("not a readable PDF"));
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    const QSizeF points = page ? page->pageSizeF() : QSizeF();
    if (points.width() <= 0 || points.height() <= 0)
        return failWith(error, QStringLiteral("the first page has no size"));
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    // A PDF point is 1/72 inch: this resolution makes the longer side `edge` pixels.
    const double dpi = 72.0 * edge / std::max(points.width(), points.height());
    // The budget is counted from here, so loading is not charged to it. Example for the resolution
    // above: a 612×792-point page with edge 512 gives 72·512/792 ≈ 46.5 dpi, about 396×512 pixels.
    PageDeadline deadline{QDeadlineTimer(budgetMs), stop};
    *image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                                 pageDeadlinePassed, QVariant::fromValue(quintptr(&deadline)));
    // Checked before expiry, so a stop wins when both flags are set.
    if (deadline.stopped)
        return failWith(error, QStringLiteral("the page's drawing was stopped"));
    if (deadline.expired)
        return failWith(error, QStringLiteral("the page took too long to draw"));
    // A null image with neither flag set is a render failure of its own.
    if (image->isNull())
        return failWith(error, QStringLiteral("the first page did not render"));
    return true;
}
