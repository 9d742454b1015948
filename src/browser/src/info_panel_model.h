#pragma once

#include "browser/browser_services.h"
#include "core/file_item.h"
#include "core/file_metadata.h"
#include "platform/applications.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace Platform {
class FileSystem;
}

namespace Browser {

// One label and value of the information panel's grids.
struct InfoRow
{
    QString label;
    QString value;
    bool operator==(const InfoRow &) const = default;
};

// What the Get Info sheet of one file or folder shows and does: the facts (size, pixel
// size, playing time, place, dates), the EXIF facts of a photo, the applications that
// open the item with the current default, and changing that default for every file of
// the type. Slow facts are read off the main thread and arrive by factsChanged; a
// folder's size is summed in the background until the panel goes. Owned by the panel.
class InfoPanelModel : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        Platform::FileSystem *fileSystem = nullptr;
        Platform::Applications *applications = nullptr;
        BackgroundRunner runInBackground;
        // Sums a folder below: the number of entries and the space its regular files take.
        // Stops early when asked; the default walks the disk.
        std::function<std::pair<qint64, qint64>(const QString &folder, std::stop_token stop)>
            measureFolder;
    };

    InfoPanelModel(Core::FileItem item, Services services, QObject *parent = nullptr);
    ~InfoPanelModel() override;

    const Core::FileItem &item() const { return m_item; }
    QString kindText() const;
    // The facts grid, in order; the Size of a folder reads "Calculating…" until summed.
    QList<InfoRow> facts() const;
    const QList<InfoRow> &exifRows() const { return m_exifRows; }

    // Starts reading what takes long: a folder's size, or a file's pixel size, EXIF
    // facts and duration, and lists the applications.
    void load();

    // The open-with section, for anything but a folder.
    bool showsOpenWith() const { return !m_item.isDirectory(); }
    const QList<Platform::DesktopApplication> &candidateApps() const { return m_candidates; }
    const std::optional<Platform::DesktopApplication> &defaultApp() const { return m_default; }
    bool isDefaultApp(const QString &applicationId) const;
    // "Changing this opens every {0} file with the app you choose.", when the type is known.
    std::optional<QString> typeNote() const;

    // What a choice of an application leads to: nothing (it is the default already), a
    // refusal (the type is unknown: the caller beeps), or a question to confirm.
    struct DefaultChange
    {
        enum class Step
        {
            Nothing,
            Refuse,
            Confirm
        };
        Step step = Step::Nothing;
        QString message;
        QString informativeText;
    };
    DefaultChange askToChangeDefault(const Platform::DesktopApplication &app) const;
    // Makes the application the default for the item's type; false after a refusal (the
    // caller beeps). On success the applications are listed again.
    bool changeDefault(const Platform::DesktopApplication &app);
    // Every application the desktop shows, for "Choose Another Application…".
    QList<Platform::DesktopApplication> allApplications() const;

Q_SIGNALS:
    void factsChanged();
    void applicationsChanged();

private:
    struct Facts;
    void loadApplications();
    void startFolderSize();
    void startFileFacts();

    Core::FileItem m_item;
    Services m_services;
    std::optional<QString> m_contentType;
    std::optional<QString> m_folderSize;
    std::optional<QString> m_pixelSize;
    std::optional<QString> m_duration;
    QList<InfoRow> m_exifRows;
    QList<Platform::DesktopApplication> m_candidates;
    std::optional<Platform::DesktopApplication> m_default;
    std::stop_source m_stop;
};

// Sums a folder on the disk: every entry below it, hidden ones and package contents
// included, counted once, and the space its regular files take (the blocks allocated
// to them, so a sparse file counts only what it holds); links are not followed.
std::pair<qint64, qint64> measureFolderOnDisk(const QString &folder, std::stop_token stop);

} // namespace Browser
