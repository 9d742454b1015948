#pragma once

#include "core/result.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class FileSystem;
}

namespace Commands {

class QuickLookPresenter;

// The window that previews one item at a time. The presenter is its data source: on
// reloadData the panel asks it for the item to show.
class QuickLookPanel
{
public:
    virtual ~QuickLookPanel() = default;
    virtual bool isVisible() const = 0;
    virtual void setDataSource(QuickLookPresenter *presenter) = 0;
    virtual void reloadData() = 0;
    // Shows the panel in front and gives it the keyboard.
    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderOut() = 0;
};

// What the panel shows: a file, or the rendered page standing in for a Markdown file
// under that file's own name.
struct PreviewItem
{
    QString path;
    QString title;
    bool isRenderedPage = false;
    bool operator==(const PreviewItem &) const = default;
};

// The folder the rendered Markdown pages are written to, "VelmoraMarkdownPreview" in the
// user's private runtime folder (else the cache folder), never in the shared /tmp.
// Before each use it is made 0700 and checked: a link, someone else's folder or a folder
// others may enter is refused, so no page is written where another user could swap it.
class MarkdownPreviewFolder
{
public:
    // `base` is the folder it is made in.
    explicit MarkdownPreviewFolder(QString base);
    static MarkdownPreviewFolder atDefaultPlace();

    QString path() const { return m_path; }
    [[nodiscard]] Core::Result<QString> ensure() const;

private:
    QString m_path;
};

// The preview window shows rendered pages up to about this many bytes (a few screenfuls,
// which the toolkit lays out in a few tens of milliseconds).
constexpr qint64 previewPageBytes = 96 * 1024;

// A Markdown file rendered to an HTML page, written 0600 into the preview folder under
// the file's base name with ".html".
class MarkdownPreviewItem
{
public:
    // Markdown files larger than this are previewed as plain files.
    static constexpr qint64 largestMarkdownBytes = qint64(16) << 20;
    // Puts a page written to `temporary` in place as `target`; false when it did not.
    using PagePlacer = std::function<bool(const QString &temporary, const QString &target)>;

    // The rendered page of a readable regular Markdown file, or none for anything else
    // (other files, FIFOs and devices, text that is not UTF-8, a page that cannot be
    // written). Given `rest`, a long document's page is at first only its start, as much
    // as the window shows of it, and `rest` gets the text for renderWhole; otherwise (and
    // for a short document, leaving `rest` empty) the page is whole. Reads and writes
    // files: call it off the main thread.
    static std::optional<MarkdownPreviewItem>
    make(Platform::FileSystem &fileSystem, const QString &path, const MarkdownPreviewFolder &folder,
         const PagePlacer &place = {}, QByteArray *rest = nullptr);
    // Renders the whole `markdown` of the file `source` and replaces its page with it;
    // whether it did. Off the main thread.
    static bool renderWhole(const QByteArray &markdown, const QString &source,
                            const MarkdownPreviewFolder &folder, const PagePlacer &place = {});
    // Writes `page` for the Markdown file `source`, replacing an earlier page of the same
    // name (through `place` when given); the page's path, or none.
    static std::optional<QString> writeHTML(const QByteArray &page, const QString &source,
                                            const MarkdownPreviewFolder &folder,
                                            const PagePlacer &place = {});
    // Deletes the given pages (those this run wrote), then the folder when that left it
    // empty. Failures are ignored.
    static void cleanup(Platform::FileSystem &fileSystem, const MarkdownPreviewFolder &folder,
                        const QSet<QString> &pages);

    QString previewItemURL() const { return m_url; }
    QString previewItemTitle() const { return m_title; }

private:
    MarkdownPreviewItem(QString url, QString title);

    QString m_url;
    QString m_title;
};

// The process's one previewer: it remembers the item being previewed, has Markdown files
// rendered to pages (off the main thread), feeds the panel and opens and closes it.
// Made once by the application; main thread only.
class QuickLookPresenter : public QObject
{
    Q_OBJECT
public:
    // Where work that reads files runs; `done` follows on the main thread unless
    // `context` died.
    using BackgroundRunner = std::function<void(QObject *context, std::function<void()> work,
                                                std::function<void()> done)>;
    struct Services
    {
        Platform::FileSystem *fileSystem = nullptr;
        // The panel, made on the first call with `create` set; null when there is none.
        std::function<QuickLookPanel *(bool create)> panel;
        BackgroundRunner runInBackground;
        MarkdownPreviewFolder folder = MarkdownPreviewFolder::atDefaultPlace();
    };

    explicit QuickLookPresenter(Services services, QObject *parent = nullptr);
    ~QuickLookPresenter() override;

    // Previews `path`, bringing the panel forward when hidden. `requester` (may be null)
    // is remembered for requesterIs: the browser that asked follows its selection.
    void show(const QString &path, const QObject *requester = nullptr);
    // Hides the panel and forgets the preview, deleting the pages written since the
    // last close; nothing at all when the panel was never made.
    void close();
    // The selection of the browser that asked for the visible preview moved to `path`:
    // the preview shows it. Other browsers' selections leave the preview alone.
    void follow(const QString &path, const QObject *requester);
    // Makes the panel ahead of its first use.
    void preparePanel();
    bool isPanelVisible() const;
    bool requesterIs(const QObject *requester) const;

    std::optional<QString> url() const { return m_url; }
    const std::optional<MarkdownPreviewItem> &markdownItem() const { return m_markdownItem; }
    // The data source: one item while a URL is set, whatever index is asked for.
    int numberOfPreviewItems() const { return m_url ? 1 : 0; }
    std::optional<PreviewItem> previewItem(int index = 0) const;
    // The pages written since the last close.
    const QSet<QString> &writtenPages() const { return m_written; }

private:
    struct PageGuard;
    void present();
    void renderWhole(const QString &path, const QByteArray &markdown, quint64 generation);
    void endPreviews();

    Services m_services;
    // The pages are cleaned up through a file system of the presenter's own: it may be
    // released after the services it was given (a deferred release at quit), and its
    // pages, in a private folder, are its own.
    std::unique_ptr<Platform::FileSystem> m_pageFiles;
    std::shared_ptr<PageGuard> m_pages;
    std::optional<QString> m_url;
    std::optional<MarkdownPreviewItem> m_markdownItem;
    QPointer<const QObject> m_requester;
    QSet<QString> m_written;
    quint64 m_generation = 0;
};

} // namespace Commands
