/*
 * Supplies the info panel for one item: rows of size, resolution, duration, place and dates, plus
 * the applications that can open the item and the steps to change its default. load chooses by
 * kind: a folder has its size summed in the background, while a file has its applications read at
 * once and its pixel size, EXIF rows and playing time read in the background. The finish steps
 * store the results and emit factsChanged. One stop source serves the folder sum, so destroying
 * the model ends the walk and drops its result.
 */
#include "info_panel_model.h"

#include "core/byte_count.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/open_with.h"
#include "platform/file_system.h"
#include "platform/tree_walk.h"

#include <atomic>

#include <sys/stat.h>

namespace Browser {

namespace {

// Japanese comes as UTF-16, English as UTF-8, and up to two values fill the {0} and {1} places.
QString text(const char16_t *ja, const char *en, const QString &first = {},
             const QString &second = {})
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en), first, second);
}

QString enclosingFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a"; "/a", or a path with no slash at all, gives "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

// What a file's facts are, read off the main thread.
struct InfoPanelModel::Facts
{
    std::optional<QString> pixelSize;
    QList<Core::ExifRow> exif;
    std::optional<double> duration;
};

// Every entry is counted, hidden ones included, but only regular files add bytes, measured by
// their blocks on disk: a file with st_blocks 8 adds 4096 bytes whatever its length.
std::pair<qint64, qint64> measureFolderOnDisk(const QString &folder, std::stop_token stop)
{
    std::atomic<qint64> entries = 0;
    std::atomic<qint64> bytes = 0;
    Platform::TreeWalkOptions options;
    options.includeHidden = true;
    Platform::walkTree(folder, options, stop, [&](const Platform::TreeEntry &entry) {
        entries.fetch_add(1, std::memory_order_relaxed);
        if (entry.kind() == Platform::TreeEntry::Kind::RegularFile) {
            struct stat status
            {
            };
            // An entry whose facts cannot be read is counted but adds nothing. Blocks are
            // counted in units of 512 bytes, whatever the file system's block size.
            if (entry.status(status) == 0)
                bytes.fetch_add(qint64(status.st_blocks) * 512, std::memory_order_relaxed);
        }
        return Platform::WalkStep::Continue;
    });
    return {entries.load(), bytes.load()};
}

InfoPanelModel::InfoPanelModel(Core::FileItem item, Services services, QObject *parent)
    : QObject(parent), m_item(std::move(item)), m_services(std::move(services))
{
    // With no measure given, the real walk of the disk is used.
    if (!m_services.measureFolder)
        m_services.measureFolder = &measureFolderOnDisk;
}

// Closing the panel stops the sum after the entry in hand; it never writes its text.
InfoPanelModel::~InfoPanelModel()
{
    m_stop.request_stop();
}

QString InfoPanelModel::kindText() const
{
    const auto kind = m_item.kind();
    // An absent or empty kind is shown as "--".
    return kind && !kind->isEmpty() ? *kind : QStringLiteral("--");
}

QList<InfoRow> InfoPanelModel::facts() const
{
    QList<InfoRow> rows;
    QString size;
    // A folder shows "Calculating…" until its sum arrives; a file with no known size shows "--".
    if (m_item.isDirectory())
        size = m_folderSize.value_or(text(u"計算中…", "Calculating…"));
    else if (const auto bytes = m_item.size())
        size = Core::formatByteCount(*bytes);
    else
        size = QStringLiteral("--");
    rows.append({text(u"サイズ", "Size"), size});
    // The resolution and duration rows appear only once the background read has found them.
    if (m_pixelSize)
        rows.append({text(u"解像度", "Resolution"), *m_pixelSize});
    if (m_duration)
        rows.append({text(u"長さ", "Duration"), *m_duration});
    rows.append({text(u"場所", "Where"), Core::isolatedPath(enclosingFolder(m_item.path()))});
    rows.append({text(u"作成日", "Date Created"), m_item.createdText()});
    rows.append({text(u"変更日", "Date Modified"), m_item.modifiedText()});
    return rows;
}

void InfoPanelModel::load()
{
    // Folders get no application list and no file facts.
    if (m_item.isDirectory()) {
        startFolderSize();
        return;
    }
    loadApplications();
    startFileFacts();
}

void InfoPanelModel::startFolderSize()
{
    // Without these services the size of a folder stays "Calculating…".
    if (!m_services.measureFolder || !m_services.runInBackground)
        return;
    auto result = std::make_shared<std::pair<qint64, qint64>>();
    const std::stop_token stop = m_stop.get_token();
    m_services.runInBackground(
        this,
        [measure = m_services.measureFolder, folder = m_item.path(), stop, result] {
            *result = measure(folder, stop);
        },
        [this, stop, result] {
            // A stop request means the model is being destroyed, so nothing is written.
            if (stop.stop_requested())
                return;
            // {0} is the entry count, which chooses the singular or plural English form, and {1}
            // is the formatted byte count.
            m_folderSize = Core::localizedCount(QStringLiteral("{1}（{0} 項目）"),
                                                QStringLiteral("{1} ({0} item)"),
                                                QStringLiteral("{1} ({0} items)"), result->first,
                                                Core::formatByteCount(result->second));
            Q_EMIT factsChanged();
        });
}

// The pixel size, EXIF facts and playing time read only the file's first bytes, but a
// file on a slow disk may keep the panel waiting: they are read in the background.
void InfoPanelModel::startFileFacts()
{
    if (!m_services.fileSystem || !m_services.runInBackground)
        return;
    auto facts = std::make_shared<Facts>();
    m_services.runInBackground(
        this,
        [fileSystem = m_services.fileSystem, path = m_item.path(), facts] {
            facts->pixelSize = Core::imagePixelSizeText(*fileSystem, path);
            facts->exif = Core::exifSummary(*fileSystem, path);
            facts->duration = Core::mediaDuration(*fileSystem, path);
        },
        [this, facts] {
            m_pixelSize = facts->pixelSize;
            // Earlier EXIF rows are replaced, not added to.
            m_exifRows.clear();
            for (const Core::ExifRow &row : facts->exif)
                m_exifRows.append({row.label, row.value});
            // An unreadable duration leaves the earlier text in place.
            if (facts->duration)
                m_duration = Core::durationText(*facts->duration);
            Q_EMIT factsChanged();
        });
}

void InfoPanelModel::loadApplications()
{
    Platform::Applications *apps = m_services.applications;
    if (!apps)
        return;
    m_contentType = Core::OpenWith::contentType(*apps, m_item.path());
    m_candidates = Core::OpenWith::applicationsToOpen(*apps, m_item.path());
    // A default application is looked up only when the content type is known.
    m_default = m_contentType ? apps->defaultFor(*m_contentType) : std::nullopt;
    Q_EMIT applicationsChanged();
}

bool InfoPanelModel::isDefaultApp(const QString &applicationId) const
{
    return m_default && m_default->id == applicationId;
}

std::optional<QString> InfoPanelModel::typeNote() const
{
    if (!m_contentType)
        return std::nullopt;
    return text(u"変更すると、この種類（{0}）のファイルがすべて選んだアプリで開くようになります。",
                "Changing this opens every file of this kind ({0}) with the app you choose.",
                Core::OpenWith::typeDescription(*m_contentType));
}

InfoPanelModel::DefaultChange
InfoPanelModel::askToChangeDefault(const Platform::DesktopApplication &app) const
{
    // Three outcomes: the app is already the default and the change is returned as constructed, no
    // content type is known and the step is Refuse, or otherwise the step is Confirm with texts
    // naming the kind and the app.
    DefaultChange change;
    if (isDefaultApp(app.id))
        return change;
    if (!m_contentType) {
        change.step = DefaultChange::Step::Refuse;
        return change;
    }
    change.step = DefaultChange::Step::Confirm;
    change.message = text(u"既定のアプリケーションを変更しますか？", "Change the default app?");
    change.informativeText = text(u"この種類（{0}）のファイルを、すべて「{1}」で開くようにします。",
                                  "Every file of this kind ({0}) will open with “{1}”.",
                                  Core::OpenWith::typeDescription(*m_contentType),
                                  Core::OpenWith::applicationDisplayName(app));
    return change;
}

bool InfoPanelModel::changeDefault(const Platform::DesktopApplication &app)
{
    if (!m_contentType || !m_services.applications)
        return false;
    if (!Core::OpenWith::setDefaultApplication(*m_services.applications, app.id, *m_contentType))
        return false;
    // Reloading updates the default, so isDefaultApp reflects the change, and emits
    // applicationsChanged.
    loadApplications();
    return true;
}

QList<Platform::DesktopApplication> InfoPanelModel::allApplications() const
{
    return m_services.applications ? m_services.applications->allApplications()
                                   : QList<Platform::DesktopApplication>();
}

} // namespace Browser
