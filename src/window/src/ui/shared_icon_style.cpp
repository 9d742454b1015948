#include "ui/shared_icon_style.h"

#include "core/work.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QSemaphore>
#include <QStyleOption>

#include <atomic>
#include <span>
#include <utility>

namespace Window::Ui {

namespace {

// Which way a picture points: the toolbar's extension arrow has one for each direction.
enum class Facing
{
    Either,
    LeftToRight,
    RightToLeft
};

constexpr int iconSizes[] = {16, 32, 128};
// The drive is drawn from its smallest picture alone.
constexpr int driveSizes[] = {16};
constexpr int extensionSizes[] = {8, 16, 32};

// How the common style puts its folder, file, drive and toolbar extension icons together
// from its bundled pictures when no icon theme is set: one picture a size for each state.
struct BundledPart
{
    QStyle::StandardPixmap icon;
    const char *stem;
    QIcon::State state;
    std::span<const int> sizes;
    Facing facing = Facing::Either;
};

constexpr BundledPart bundledParts[] = {
    {QStyle::SP_DirIcon, "dirclosed", QIcon::Off, iconSizes},
    {QStyle::SP_DirIcon, "diropen", QIcon::On, iconSizes},
    {QStyle::SP_DirHomeIcon, "dirclosed", QIcon::Off, iconSizes},
    {QStyle::SP_DirHomeIcon, "diropen", QIcon::On, iconSizes},
    {QStyle::SP_FileIcon, "file", QIcon::Off, iconSizes},
    {QStyle::SP_DriveHDIcon, "harddrive", QIcon::Off, driveSizes},
    {QStyle::SP_ToolBarHorizontalExtensionButton, "toolbar-ext-h", QIcon::Off, extensionSizes,
     Facing::LeftToRight},
    {QStyle::SP_ToolBarHorizontalExtensionButton, "toolbar-ext-h-rtl", QIcon::Off, extensionSizes,
     Facing::RightToLeft},
};

QString bundledPath(const char *stem, int size)
{
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
        .arg(QLatin1String(stem))
        .arg(size);
}

template <typename Visit> void forEachPicture(const BundledPart &part, Visit visit)
{
    for (const int size : part.sizes)
        visit(bundledPath(part.stem, size));
}

// Only the plain styles take these icons from the common style unchanged.
bool drawsBundledIcons(const QStyle &style)
{
    const QString name = style.name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The bundled pictures, decoded on a worker (QImage is safe off the main thread, QIcon
// and QPixmap are not). The main thread decodes them itself if no worker has begun, else
// waits for the worker's decoding of the program's own pictures to end, and makes the
// pixmaps once. Shared with the worker, which may begin after the style went.
class BundledPictures
{
public:
    // `alphaFormat`: the format a pixmap keeps a picture with transparency in.
    explicit BundledPictures(QImage::Format alphaFormat) : m_alphaFormat(alphaFormat) {}

    // On the worker.
    void decodeUnlessTaken()
    {
        if (!claim())
            return;
        decodeAll();
        m_done.release();
    }

    QPixmap pixmap(const QString &path)
    {
        if (!m_finished) {
            if (claim())
                decodeAll();
            else
                m_done.acquire();
            m_finished = true;
            for (auto image = m_images.begin(); image != m_images.end(); ++image)
                m_pixmaps.insert(image.key(), QPixmap::fromImage(std::move(image.value())));
            m_images.clear();
        }
        return m_pixmaps.value(path);
    }

private:
    // Whether this caller is the one that decodes.
    bool claim() { return !m_claimed.exchange(true); }

    void decodeAll()
    {
        for (const BundledPart &part : bundledParts) {
            forEachPicture(part, [this](const QString &path) {
                if (!m_images.contains(path))
                    m_images.insert(path, decoded(path));
            });
        }
    }

    // Read by the built-in PNG reader without asking the image format plug-ins first,
    // which would load them all; converted here rather than by QPixmap on the main thread.
    QImage decoded(const QString &path) const
    {
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (image.hasAlphaChannel())
            image.convertTo(m_alphaFormat);
        return image;
    }

    const QImage::Format m_alphaFormat;
    QHash<QString, QImage> m_images;
    std::atomic<bool> m_claimed = false;
    QSemaphore m_done;
    // Main thread only.
    bool m_finished = false;
    QHash<QString, QPixmap> m_pixmaps;
};

SharedIconStyle::SharedIconStyle(const QString &key) : QProxyStyle(key)
{
    if (QIcon::themeName().isEmpty() && drawsBundledIcons(*baseStyle())) {
        QImage transparent(1, 1, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        m_bundled = std::make_shared<BundledPictures>(
            QPixmap::fromImage(std::move(transparent)).toImage().format());
        (void)Core::Work::shared().run(Core::WorkShare::cpu(),
                                       [bundled = m_bundled] { bundled->decodeUnlessTaken(); });
    }
}

void SharedIconStyle::loadImageFormatPlugins()
{
    if (std::exchange(m_pluginsAsked, true))
        return;
    (void)Core::Work::shared().run(Core::WorkShare::cpu(), [] {
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        (void)QImageReader::imageFormat(&nothing);
    });
}

SharedIconStyle::~SharedIconStyle() = default;

QIcon SharedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                                    const QWidget *widget) const
{
    // The common style reads the direction from the option, else from the application.
    const bool rightToLeft =
        option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const int key = int(icon) * 2 + (rightToLeft ? 1 : 0);
    if (const auto found = m_icons.constFind(key); found != m_icons.cend())
        return *found;
    QIcon made = bundledIcon(icon, rightToLeft);
    if (made.isNull())
        made = QProxyStyle::standardIcon(icon, option, widget);
    m_icons.insert(key, made);
    return made;
}

// Null unless the icon is one the common style would put together from its pictures.
QIcon SharedIconStyle::bundledIcon(StandardPixmap icon, bool rightToLeft) const
{
    if (!m_bundled || !QIcon::themeName().isEmpty())
        return {};
    const Facing unwanted = rightToLeft ? Facing::LeftToRight : Facing::RightToLeft;
    QIcon made;
    for (const BundledPart &part : bundledParts) {
        if (part.icon != icon || part.facing == unwanted)
            continue;
        bool complete = true;
        forEachPicture(part, [&](const QString &path) {
            const QPixmap pixmap = m_bundled->pixmap(path);
            complete = complete && !pixmap.isNull();
            made.addPixmap(pixmap, QIcon::Normal, part.state);
        });
        if (!complete)
            return {};
    }
    return made;
}

// The style set anew (or another icon theme) polishes the application again.
void SharedIconStyle::polish(QApplication *application)
{
    m_icons.clear();
    QProxyStyle::polish(application);
}

} // namespace Window::Ui
