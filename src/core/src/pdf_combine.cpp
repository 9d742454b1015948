/*
 * Combines the PDF files among the chosen items into one new PDF in the folder of the first of
 * them, using a module loaded on first use. combinePDFs opens each source through the caller's
 * file system and hands the module the descriptors, their encoded paths, the file calls of
 * CombineThrough and a callback that makes the output as a partial item only when the module asks
 * for it. Every read, seek, write and close the module makes goes back through that same file
 * system. The result is the path the partial was published under, or nothing when fewer than two
 * PDFs were given, the module could not be loaded, or combining or publishing failed.
 */
#include "core/quick_file_actions.h"

#include "core/file_ops.h"
#include "core/loaded_module.h"
#include "core/url_path.h"

#include "module_answer.h"
#include "partial_item.h"
#include "pdf_combine_module.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <vector>

namespace Core::QuickFileActions {

namespace {

// The module's calls on open files, through the file system the caller gave.
struct CombineThrough
{
    // The context is the file system put into CombineFileCalls below; moduleAnswer turns each
    // result into the count, offset or negated errno the module expects.
    static Platform::FileSystem &of(void *context)
    {
        return *static_cast<Platform::FileSystem *>(context);
    }
    static std::int64_t read(void *context, int fd, void *into, std::int64_t size)
    {
        return Detail::moduleAnswer(of(context).readSome(fd, into, size));
    }
    static std::int64_t seek(void *context, int fd, std::int64_t offset, int whence)
    {
        return Detail::moduleAnswer(of(context).seekFile(fd, offset, whence));
    }
    static std::int64_t writeAt(void *context, int fd, const void *data, std::int64_t size,
                                std::int64_t offset)
    {
        return Detail::moduleAnswer(of(context).writeAt(fd, data, size, offset));
    }
    static std::int64_t close(void *context, int fd)
    {
        return Detail::moduleAnswer(of(context).closeFile(fd));
    }
};

bool isPdf(const QString &path)
{
    // Only the last path component counts, and only an extension of exactly pdf in any case:
    // "Report.PDF" gives base "Report" and extension "PDF"; a name without an extension has a base
    // as long as itself and fails.
    const QString name = path.section(QLatin1Char('/'), -1);
    const QString base = nameWithoutExtension(name);
    return base.size() < name.size() &&
           name.mid(base.size() + 1).compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> combinePDFs(Platform::FileSystem &fileSystem, const QStringList &items,
                                   const QString &combinedName)
{
    QStringList documents;
    for (const QString &item : items)
        if (isPdf(item))
            documents.append(item);
    // Fewer than two PDFs leave nothing to combine.
    if (documents.size() < 2)
        return std::nullopt;
    // Loaded once per process, on the first combination; when loading fails the null entry is
    // kept, and each later call returns nothing without trying again.
    static const auto combine = reinterpret_cast<Detail::CombinePdfs>(
        loadedModuleEntry("velmora-combine.so", VELMORA_COMBINE_MODULE, Detail::combinePdfsSymbol));
    if (!combine)
        return std::nullopt;
    std::vector<int> sources;
    std::vector<QByteArray> names;
    for (const QString &path : documents) {
        const Platform::Result<int> fd = fileSystem.openRegularFile(path);
        // A source that will not open is skipped, so the module may get fewer descriptors than
        // documents counted above.
        if (!fd)
            continue;
        sources.push_back(*fd);
        names.push_back(Platform::PathCodec::encode(path));
    }
    // These pointers point into names, which lives until after combine returns.
    std::vector<const char *> nameTexts;
    for (const QByteArray &name : names)
        nameTexts.push_back(name.constData());
    // A first document with no parent folder puts the output at the root.
    const QString folder = UrlPath::parentFolder(UrlPath::standardized(documents.first()))
                               .value_or(QStringLiteral("/"));
    // The new file is made only once some page was read.
    struct Output
    {
        Platform::FileSystem &fileSystem;
        const QString &folder;
        const QString &name;
        std::optional<PartialItem> partial;
    } output{fileSystem, folder, combinedName, std::nullopt};
    // Captures nothing, so it converts to the plain function pointer the module takes, and reaches
    // its state through context; -1 tells the module there is nowhere to write.
    const auto openOutput = [](void *context) {
        auto *out = static_cast<Output *>(context);
        Result<PartialItem> made =
            PartialItem::create(out->fileSystem, out->folder, out->name, PartialItem::Kind::File);
        if (!made)
            return -1;
        out->partial.emplace(std::move(*made));
        // The descriptor stays owned by the partial item; the module writes through it but leaves
        // it open.
        return out->partial->fd();
    };
    const Detail::CombineFileCalls calls{&fileSystem, &CombineThrough::read, &CombineThrough::seek,
                                         &CombineThrough::writeAt, &CombineThrough::close};
    // A module that reports success without ever asking for the output still gives nothing.
    if (!combine(&calls, sources.data(), nameTexts.data(), int(sources.size()), openOutput,
                 &output) ||
        !output.partial)
        return std::nullopt;
    // Only a published partial yields a path; a failed publish gives nothing.
    Result<QString> published = output.partial->publish();
    return published ? std::optional<QString>(*published) : std::nullopt;
}

} // namespace Core::QuickFileActions
