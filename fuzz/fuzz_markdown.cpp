// Markdown files of any content through the converter.

#include "remote_protocol/markdown_to_html.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)Remote::Protocol::MarkdownToHTML::page(text.left(64), text);
    return 0;
}
