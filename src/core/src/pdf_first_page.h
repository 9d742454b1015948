#pragma once

// The drawing of a PDF's first page lives in a module of its own (velmora-pdf), loaded
// when the first PDF thumbnail is made: the PDF library and the many libraries it needs
// then cost a start of the program nothing.

#include <QtGlobal>

#include <stop_token>

class QImage;
class QIODevice;
class QString;

namespace Core::Detail {

// Draws the first page of the PDF read from `device` with its longer side `edge`
// pixels, giving up when the drawing takes longer than `budgetMs` or `stop` is asked
// for. Fills `image`, or `error` and returns false.
using RenderFirstPdfPage = bool (*)(QIODevice *device, int edge, qint64 budgetMs,
                                    const std::stop_token *stop, QImage *image, QString *error);

// The module's entry point, of the type above.
constexpr char renderFirstPdfPageSymbol[] = "velmoraRenderFirstPdfPage";

} // namespace Core::Detail
