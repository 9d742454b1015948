#include "pdf_combine_module.h"

#include "platform/native_file.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// The document read from `fd`, which it closes; none when it cannot be opened as a PDF
// document.
std::shared_ptr<QPDF> openDocument(int fd, const char *name)
{
    FILE *file = Platform::streamOf(fd, "rb");
    if (!file)
        return nullptr;
    auto document = std::make_shared<QPDF>();
    document->setSuppressWarnings(true);
    try {
        document->processFile(name, file, true);
    } catch (const std::exception &) {
        return nullptr;
    }
    return document;
}

// Appends the readable pages of `source`; returns how many.
int appendPages(QPDFPageDocumentHelper &target, QPDF &source)
{
    std::vector<QPDFPageObjectHelper> pages;
    try {
        pages = QPDFPageDocumentHelper(source).getAllPages();
    } catch (const std::exception &) {
        return 0;
    }
    int added = 0;
    for (QPDFPageObjectHelper &page : pages) {
        try {
            target.addPage(page, false);
            ++added;
        } catch (const std::exception &) {
        }
    }
    return added;
}

bool writeDocument(QPDF &document, int fd)
{
    FILE *file = Platform::streamOf(Platform::duplicateFile(fd), "wb");
    if (!file)
        return false;
    try {
        QPDFWriter writer(document);
        writer.setOutputFile("combined", file, false);
        writer.write();
    } catch (const std::exception &) {
        std::fclose(file);
        return false;
    }
    return std::fclose(file) == 0;
}

bool combine(const int *sources, const char *const *names, int count,
             int (*openOutput)(void *context), void *context)
{
    QPDF combined;
    combined.setSuppressWarnings(true);
    combined.emptyPDF();
    QPDFPageDocumentHelper pages(combined);
    // The sources stay open until the new document is written: its pages refer to them.
    std::vector<std::shared_ptr<QPDF>> documents;
    int added = 0;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<QPDF> source = openDocument(sources[i], names[i]);
        if (!source)
            continue;
        added += appendPages(pages, *source);
        documents.push_back(std::move(source));
    }
    if (added == 0)
        return false;
    const int output = openOutput(context);
    return output >= 0 && writeDocument(combined, output);
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool
velmoraCombinePdfs(const int *sources, const char *const *names, int count,
                   int (*openOutput)(void *context), void *context)
{
    static_assert(std::is_same_v<decltype(&velmoraCombinePdfs), Core::Detail::CombinePdfs>);
    // Nothing the PDF library throws may leave the module.
    try {
        return combine(sources, names, count, openOutput, context);
    } catch (...) {
        return false;
    }
}
