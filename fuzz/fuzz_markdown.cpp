// Markdown files of any content through the converter, as bytes that need not be UTF-8.

#include "core/markdown_to_html.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString title = QString::fromUtf8(bytes.first(qMin<qsizetype>(64, bytes.size())));
    const QByteArray html = Core::MarkdownToHTML::pageUtf8(title, bytes);
    if (!QByteArrayView(html).isValidUtf8())
        __builtin_trap();
    return 0;
}
