#include "commands/quick_look_presenter.h"

#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "remote_protocol/markdown_to_html.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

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
    if (!file || file->size() > cap)
        return std::nullopt;
    QByteArray bytes = file->read(cap + 1);
    if (bytes.size() > cap || file->error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

MarkdownPreviewFolder::MarkdownPreviewFolder(QString base) : m_path(base + u'/' + folderName) {}

MarkdownPreviewFolder MarkdownPreviewFolder::atDefaultPlace()
{
    return MarkdownPreviewFolder(privateBase());
}

Core::Result<QString> MarkdownPreviewFolder::ensure() const
{
    const QByteArray path = Platform::PathCodec::encode(m_path);
    QDir().mkpath(QFileInfo(m_path).path());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return Core::failFromErrno(QStringLiteral("cannot make the preview folder"));
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0)
        return Core::failFromErrno(QStringLiteral("cannot read the preview folder"));
    // Someone else's folder, or a link to anywhere, could let them read or swap pages.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return Core::fail(QStringLiteral("the preview folder is not a folder of this user"));
    if ((status.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return Core::failFromErrno(QStringLiteral("cannot make the preview folder private"));
    return m_path;
}

MarkdownPreviewItem::MarkdownPreviewItem(QString url, QString title)
    : m_url(std::move(url)), m_title(std::move(title))
{
}

std::optional<MarkdownPreviewItem> MarkdownPreviewItem::make(Platform::FileSystem &fileSystem,
                                                             const QString &path,
                                                             const MarkdownPreviewFolder &folder)
{
    namespace Markdown = Remote::Protocol::MarkdownToHTML;
    if (!Markdown::isMarkdown(path))
        return std::nullopt;
    const auto text = readCapped(fileSystem, path, largestMarkdownBytes);
    if (!text || !QByteArrayView(*text).isValidUtf8())
        return std::nullopt;
    const QString title = QFileInfo(path).fileName();
    const auto page = writeHTML(Markdown::pageUtf8(title, *text), path, folder);
    if (!page)
        return std::nullopt;
    return MarkdownPreviewItem(*page, title);
}

std::optional<QString> MarkdownPreviewItem::writeHTML(const QByteArray &page, const QString &source,
                                                      const MarkdownPreviewFolder &folder)
{
    const auto place = folder.ensure();
    if (!place)
        return std::nullopt;
    const QString target = *place + u'/' + QFileInfo(source).completeBaseName() + u".html";
    // A temporary file is made 0600 and exclusively; the rename then replaces the page
    // whole, so a reader never sees half of it.
    QTemporaryFile file(*place + u"/.page-XXXXXX");
    if (!file.open() || file.write(page) != page.size() || !file.flush())
        return std::nullopt;
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    Platform::PathCodec::encode(target).constData()) != 0)
        return std::nullopt;
    file.setAutoRemove(false);
    return target;
}

void MarkdownPreviewItem::cleanup(const MarkdownPreviewFolder &folder, const QSet<QString> &pages)
{
    for (const QString &page : pages) {
        if (QFileInfo(page).path() == folder.path())
            ::unlink(Platform::PathCodec::encode(page).constData());
    }
    // Only an empty folder goes: pages of another run of the program stay.
    ::rmdir(Platform::PathCodec::encode(folder.path()).constData());
}

QuickLookPresenter::QuickLookPresenter(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

QuickLookPresenter::~QuickLookPresenter()
{
    MarkdownPreviewItem::cleanup(m_services.folder, m_written);
}

void QuickLookPresenter::show(const QString &path, const QObject *requester)
{
    m_url = path;
    m_requester = requester;
    m_markdownItem.reset();
    const quint64 generation = ++m_generation;
    if (!m_services.fileSystem || !m_services.runInBackground ||
        !Remote::Protocol::MarkdownToHTML::isMarkdown(path)) {
        present();
        return;
    }
    // The page is shown once it is rendered; a file that cannot be rendered is shown
    // as it is.
    auto made = std::make_shared<std::optional<MarkdownPreviewItem>>();
    m_services.runInBackground(
        this,
        [made, fileSystem = m_services.fileSystem, path, folder = m_services.folder] {
            *made = MarkdownPreviewItem::make(*fileSystem, path, folder);
        },
        [this, made, generation] {
            if (*made)
                m_written.insert((*made)->previewItemURL());
            if (generation != m_generation)
                return;
            m_markdownItem = *made;
            present();
        });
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
    ++m_generation;
    MarkdownPreviewItem::cleanup(m_services.folder, m_written);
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
