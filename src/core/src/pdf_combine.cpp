#include "core/quick_file_actions.h"

#include "core/file_ops.h"
#include "core/url_path.h"

#include "partial_item.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include <unistd.h>

namespace Core::QuickFileActions {

namespace {

bool isPdf(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const QString base = nameWithoutExtension(name);
    return base.size() < name.size() &&
           name.mid(base.size() + 1).compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

// The document at `path`, read only when it is a regular file; none when it cannot be
// opened as a PDF document.
std::shared_ptr<QPDF> openDocument(Platform::FileSystem &fileSystem, const QString &path)
{
    const int fd = fileSystem.openRegularFile(path);
    if (fd < 0)
        return nullptr;
    FILE *file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    auto document = std::make_shared<QPDF>();
    document->setSuppressWarnings(true);
    try {
        document->processFile(Platform::PathCodec::encode(path).constData(), file, true);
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
    const int copy = ::dup(fd);
    FILE *file = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
    if (!file) {
        if (copy >= 0)
            ::close(copy);
        return false;
    }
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

} // namespace

std::optional<QString> combinePDFs(Platform::FileSystem &fileSystem, const QStringList &items,
                                   const QString &combinedName)
{
    QStringList documents;
    for (const QString &item : items)
        if (isPdf(item))
            documents.append(item);
    if (documents.size() < 2)
        return std::nullopt;
    QPDF combined;
    combined.setSuppressWarnings(true);
    combined.emptyPDF();
    QPDFPageDocumentHelper pages(combined);
    // The sources stay open until the new document is written: its pages refer to them.
    std::vector<std::shared_ptr<QPDF>> sources;
    int added = 0;
    for (const QString &path : documents) {
        std::shared_ptr<QPDF> source = openDocument(fileSystem, path);
        if (!source)
            continue;
        added += appendPages(pages, *source);
        sources.push_back(std::move(source));
    }
    if (added == 0)
        return std::nullopt;
    const QString folder = UrlPath::parentFolder(UrlPath::standardized(documents.first()))
                               .value_or(QStringLiteral("/"));
    Result<PartialItem> partial =
        PartialItem::create(fileSystem, folder, combinedName, PartialItem::Kind::File);
    if (!partial || !writeDocument(combined, partial->fd()))
        return std::nullopt;
    Result<QString> published = partial->publish();
    return published ? std::optional<QString>(*published) : std::nullopt;
}

} // namespace Core::QuickFileActions
