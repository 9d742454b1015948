#include "pdf_combine_module.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

using Core::Detail::CombineFileCalls;

// An open file seen through the caller's calls, as the C stream the PDF library reads and
// writes.
struct CallsFile
{
    const CombineFileCalls *calls;
    int fd;
    std::int64_t written = 0; // where the next write goes, for a file being written
    bool owned;               // closed with the stream

    static CallsFile &of(void *cookie) { return *static_cast<CallsFile *>(cookie); }
    // The system's form of a failure: -1 with errno set.
    static int failed(std::int64_t negatedErrno)
    {
        errno = int(-negatedErrno);
        return -1;
    }

    static ssize_t read(void *cookie, char *into, size_t size)
    {
        const CallsFile &file = of(cookie);
        const std::int64_t got =
            file.calls->read(file.calls->context, file.fd, into, std::int64_t(size));
        return got < 0 ? failed(got) : ssize_t(got);
    }
    static ssize_t write(void *cookie, const char *data, size_t size)
    {
        CallsFile &file = of(cookie);
        const std::int64_t error = file.calls->writeAt(file.calls->context, file.fd, data,
                                                       std::int64_t(size), file.written);
        if (error != 0) {
            (void)failed(error);
            return 0; // the stream's way to say that nothing was written
        }
        file.written += std::int64_t(size);
        return ssize_t(size);
    }
    static int seek(void *cookie, off64_t *offset, int whence)
    {
        const CallsFile &file = of(cookie);
        const std::int64_t moved = file.calls->seek(file.calls->context, file.fd, *offset, whence);
        if (moved < 0)
            return failed(moved);
        *offset = moved;
        return 0;
    }
    static int close(void *cookie)
    {
        const std::unique_ptr<CallsFile> file(static_cast<CallsFile *>(cookie));
        if (!file->owned)
            return 0;
        const std::int64_t error = file->calls->close(file->calls->context, file->fd);
        return error != 0 ? failed(error) : 0;
    }
};

// A stream that reads `fd` (and closes it when it is closed), or one that writes it from
// its start (and leaves it open); null when none can be made, a source then closed.
FILE *streamThrough(const CombineFileCalls &calls, int fd, bool reading)
{
    auto *file = new CallsFile{&calls, fd, 0, reading};
    cookie_io_functions_t functions{};
    if (reading) {
        functions.read = &CallsFile::read;
        functions.seek = &CallsFile::seek;
    } else {
        functions.write = &CallsFile::write;
    }
    functions.close = &CallsFile::close;
    FILE *stream = ::fopencookie(file, reading ? "rb" : "wb", functions);
    if (!stream)
        CallsFile::close(file);
    return stream;
}

// The document read from `fd`, which it closes; none when it cannot be opened as a PDF
// document.
std::shared_ptr<QPDF> openDocument(const CombineFileCalls &calls, int fd, const char *name)
{
    FILE *file = streamThrough(calls, fd, true);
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

bool writeDocument(const CombineFileCalls &calls, QPDF &document, int fd)
{
    FILE *file = streamThrough(calls, fd, false);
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

bool combine(const CombineFileCalls &calls, const int *sources, const char *const *names, int count,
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
        std::shared_ptr<QPDF> source = openDocument(calls, sources[i], names[i]);
        if (!source)
            continue;
        added += appendPages(pages, *source);
        documents.push_back(std::move(source));
    }
    if (added == 0)
        return false;
    const int output = openOutput(context);
    return output >= 0 && writeDocument(calls, combined, output);
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool
velmoraCombinePdfFiles(const CombineFileCalls *calls, const int *sources, const char *const *names,
                       int count, int (*openOutput)(void *context), void *context)
{
    static_assert(std::is_same_v<decltype(&velmoraCombinePdfFiles), Core::Detail::CombinePdfs>);
    // Nothing the PDF library throws may leave the module.
    try {
        return combine(*calls, sources, names, count, openOutput, context);
    } catch (...) {
        return false;
    }
}
