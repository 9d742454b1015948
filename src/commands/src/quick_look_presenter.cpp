#include "commands/quick_look_presenter.h"

#include "core/markdown_to_html.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "platform/private_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

namespace Commands {

namespace {

const QString folderName = QStringLiteral("VelmoraMarkdownPreview");

QString privateBase()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return !runtime.isEmpty()
               ? runtime
               : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

std::optional<QByteArray> readCapped(Platform::FileSystem &fileSystem, const QString &path,
                                     qint64 cap)
{
    const auto file = Platform::openRegularQFile(fileSystem, path);
    const qint64 size = file ? file->size() : 0;
    if (!file || size > cap)
        return std::nullopt;
    // A buffer of the file's size, not of the cap: reading a long document into one of the
    // cap took tens of milliseconds more. One byte more tells whether the file grew since.
    QByteArray bytes = file->read(size + 1);
    if (bytes.size() > size)
        bytes += file->read(cap + 1 - bytes.size());
    if (bytes.size() > cap || file->error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool renameOver(const QString &temporary, const QString &target)
{
    return std::rename(QFile::encodeName(temporary).constData(),
                       Platform::PathCodec::encode(target).constData()) == 0;
}

// The start of a long document's page is enough for the window when it holds more than
// the window reads of it.
constexpr qint64 pageStartBytes = previewPageBytes + 1;

} // namespace

// Which page writes of the background work still count. Work for a closed preview
// writes nothing (the close deleted its pages), a page is never replaced by the work of
// an older preview than the one that wrote it (two Markdown files with one base name
// share a page), and the whole page is written only for the preview still shown. The
// check and the rename are made under one lock, so none of this changes in between.
struct QuickLookPresenter::PageGuard
{
    std::mutex lock;
    quint64 shown = 0;
    quint64 closedUpTo = 0;
    QHash<QString, quint64> writers; // the preview whose page each path holds

    bool isShown(quint64 generation)
    {
        const std::lock_guard locked(lock);
        return generation == shown;
    }
    static MarkdownPreviewItem::PagePlacer placer(std::shared_ptr<PageGuard> guard,
                                                  quint64 generation, bool onlyWhileShown)
    {
        return [guard = std::move(guard), generation, onlyWhileShown](const QString &temporary,
                                                                      const QString &target) {
            const std::lock_guard locked(guard->lock);
            if (generation <= guard->closedUpTo || (onlyWhileShown && generation != guard->shown) ||
                guard->writers.value(target) > generation || !renameOver(temporary, target))
                return false;
            guard->writers.insert(target, generation);
            return true;
        };
    }
};

MarkdownPreviewFolder::MarkdownPreviewFolder(QString base) : m_path(base + u'/' + folderName) {}

MarkdownPreviewFolder MarkdownPreviewFolder::atDefaultPlace()
{
    return MarkdownPreviewFolder(privateBase());
}

Core::Result<QString> MarkdownPreviewFolder::ensure() const
{
    // Someone else's folder, or a link to anywhere, could let them read or swap pages.
    const auto made = Platform::ensurePrivateFolder(m_path);
    const int error = made ? 0 : made.error().code;
    if (error == ENOTDIR || error == EPERM)
        return Core::fail(QStringLiteral("the preview folder is not a folder of this user"));
    if (error != 0)
        return Core::failFromErrno(QStringLiteral("cannot make the preview folder"), error);
    return m_path;
}

MarkdownPreviewItem::MarkdownPreviewItem(QString url, QString title)
    : m_url(std::move(url)), m_title(std::move(title))
{
}

std::optional<MarkdownPreviewItem> MarkdownPreviewItem::make(Platform::FileSystem &fileSystem,
                                                             const QString &path,
                                                             const MarkdownPreviewFolder &folder,
                                                             const PagePlacer &place,
                                                             QByteArray *rest)
{
    namespace Markdown = Core::MarkdownToHTML;
    if (!Markdown::isMarkdown(path))
        return std::nullopt;
    const auto text = readCapped(fileSystem, path, largestMarkdownBytes);
    if (!text || !Markdown::isUtf8(*text))
        return std::nullopt;
    const QString title = QFileInfo(path).fileName();
    bool complete = true;
    const QByteArray html = rest ? Markdown::pageStartUtf8(title, *text, pageStartBytes, &complete)
                                 : Markdown::pageUtf8(title, *text);
    const auto page = writeHTML(html, path, folder, place);
    if (!page)
        return std::nullopt;
    if (!complete)
        *rest = *text;
    return MarkdownPreviewItem(*page, title);
}

bool MarkdownPreviewItem::renderWhole(const QByteArray &markdown, const QString &source,
                                      const MarkdownPreviewFolder &folder, const PagePlacer &place)
{
    const QString title = QFileInfo(source).fileName();
    return writeHTML(Core::MarkdownToHTML::pageUtf8(title, markdown), source, folder, place)
        .has_value();
}

std::optional<QString> MarkdownPreviewItem::writeHTML(const QByteArray &page, const QString &source,
                                                      const MarkdownPreviewFolder &folder,
                                                      const PagePlacer &place)
{
    const auto pages = folder.ensure();
    if (!pages)
        return std::nullopt;
    const QString target = *pages + u'/' + QFileInfo(source).completeBaseName() + u".html";
    // A temporary file is made 0600 and exclusively; the rename then replaces the page
    // whole, so a reader never sees half of it.
    QTemporaryFile file(*pages + u"/.page-XXXXXX");
    if (!file.open() || file.write(page) != page.size() || !file.flush())
        return std::nullopt;
    if (!(place ? place(file.fileName(), target) : renameOver(file.fileName(), target)))
        return std::nullopt;
    file.setAutoRemove(false);
    return target;
}

void MarkdownPreviewItem::cleanup(Platform::FileSystem &fileSystem,
                                  const MarkdownPreviewFolder &folder, const QSet<QString> &pages)
{
    for (const QString &page : pages) {
        if (QFileInfo(page).path() == folder.path())
            (void)fileSystem.removeFile(page);
    }
    // Only an empty folder goes: pages of another run of the program stay.
    (void)fileSystem.removeEmptyFolder(folder.path());
}

QuickLookPresenter::QuickLookPresenter(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_pageFiles(Platform::makeLocalFileSystem()), m_pages(std::make_shared<PageGuard>())
{
}

QuickLookPresenter::~QuickLookPresenter()
{
    endPreviews();
    MarkdownPreviewItem::cleanup(*m_pageFiles, m_services.folder, m_written);
}

void QuickLookPresenter::show(const QString &path, const QObject *requester)
{
    m_url = path;
    m_requester = requester;
    m_markdownItem.reset();
    const quint64 generation = ++m_generation;
    {
        const std::lock_guard locked(m_pages->lock);
        m_pages->shown = generation;
    }
    if (!m_services.fileSystem || !m_services.runInBackground ||
        !Core::MarkdownToHTML::isMarkdown(path)) {
        present();
        return;
    }
    // The page is shown once its start is rendered, and the rest follows in the
    // background; a file that cannot be rendered is shown as it is.
    struct Rendering
    {
        std::optional<MarkdownPreviewItem> item;
        QByteArray rest;
    };
    auto made = std::make_shared<Rendering>();
    m_services.runInBackground(
        this,
        [made, fileSystem = m_services.fileSystem, path, folder = m_services.folder,
         place = PageGuard::placer(m_pages, generation, false)] {
            made->item = MarkdownPreviewItem::make(*fileSystem, path, folder, place, &made->rest);
        },
        [this, made, path, generation] {
            if (made->item)
                m_written.insert(made->item->previewItemURL());
            if (generation != m_generation)
                return;
            m_markdownItem = made->item;
            present();
            if (!made->rest.isEmpty())
                renderWhole(path, std::exchange(made->rest, {}), generation);
        });
}

void QuickLookPresenter::renderWhole(const QString &path, const QByteArray &markdown,
                                     quint64 generation)
{
    // Nothing waits for it: the window already shows as much as it shows of any page.
    m_services.runInBackground(
        this,
        [markdown, path, folder = m_services.folder, pages = m_pages, generation] {
            // Arrowing through files leaves no work behind for those passed by.
            if (pages->isShown(generation))
                MarkdownPreviewItem::renderWhole(markdown, path, folder,
                                                 PageGuard::placer(pages, generation, true));
        },
        [] {});
}

// No page of the previews so far is written any more.
void QuickLookPresenter::endPreviews()
{
    const quint64 generation = ++m_generation;
    const std::lock_guard locked(m_pages->lock);
    m_pages->shown = m_pages->closedUpTo = generation;
    m_pages->writers.clear();
}

void QuickLookPresenter::present()
{
    QuickLookPanel *panel = m_services.panel ? m_services.panel(true) : nullptr;
    if (!panel)
        return;
    panel->setDataSource(this);
    panel->reloadData();
    if (!panel->isVisible())
        panel->makeKeyAndOrderFront();
}

void QuickLookPresenter::close()
{
    QuickLookPanel *panel = m_services.panel ? m_services.panel(false) : nullptr;
    if (!panel)
        return;
    panel->orderOut();
    m_url.reset();
    m_markdownItem.reset();
    m_requester.clear();
    endPreviews();
    MarkdownPreviewItem::cleanup(*m_pageFiles, m_services.folder, m_written);
    m_written.clear();
}

void QuickLookPresenter::follow(const QString &path, const QObject *requester)
{
    if (isPanelVisible() && requesterIs(requester) && m_url != path)
        show(path, requester);
}

void QuickLookPresenter::preparePanel()
{
    if (m_services.panel)
        m_services.panel(true);
}

bool QuickLookPresenter::isPanelVisible() const
{
    QuickLookPanel *panel = m_services.panel ? m_services.panel(false) : nullptr;
    return panel && panel->isVisible();
}

bool QuickLookPresenter::requesterIs(const QObject *requester) const
{
    return requester && m_requester == requester;
}

std::optional<PreviewItem> QuickLookPresenter::previewItem(int) const
{
    if (m_markdownItem)
        return PreviewItem{m_markdownItem->previewItemURL(), m_markdownItem->previewItemTitle(),
                           true};
    if (m_url)
        return PreviewItem{*m_url, QFileInfo(*m_url).fileName(), false};
    return std::nullopt;
}

} // namespace Commands
