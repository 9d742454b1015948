#include "ui/shared_icon_style.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QRunnable>
#include <QSemaphore>
#include <QStyleOption>
#include <QThreadPool>

namespace Window::Ui {

namespace {

// How the common style puts its folder, file and drive icons together from its bundled
// pictures when no icon theme is set: one picture a size for each state.
struct BundledPart
{
    QStyle::StandardPixmap icon;
    const char *stem;
    QIcon::State state;
    bool everySize;
};

constexpr BundledPart bundledParts[] = {
    {QStyle::SP_DirIcon, "dirclosed", QIcon::Off, true},
    {QStyle::SP_DirIcon, "diropen", QIcon::On, true},
    {QStyle::SP_DirHomeIcon, "dirclosed", QIcon::Off, true},
    {QStyle::SP_DirHomeIcon, "diropen", QIcon::On, true},
    {QStyle::SP_FileIcon, "file", QIcon::Off, true},
    // The drive is drawn from its smallest picture alone.
    {QStyle::SP_DriveHDIcon, "harddrive", QIcon::Off, false},
};

constexpr int bundledSizes[] = {16, 32, 128};

QString bundledPath(const char *stem, int size)
{
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
        .arg(QLatin1String(stem))
        .arg(size);
}

template <typename Visit> void forEachPicture(const BundledPart &part, Visit visit)
{
    for (const int size : bundledSizes) {
        visit(bundledPath(part.stem, size));
        if (!part.everySize)
            return;
    }
}

// Only the plain styles take these icons from the common style unchanged.
bool drawsBundledIcons(const QStyle &style)
{
    const QString name = style.name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

// Reading the first picture of a file, unless its format is named, loads every image
// format plug-in, to ask each whether it reads the file. A worker loads them while the
// window is made, so that the first such picture finds them loaded.
void loadImageFormatPlugins()
{
    QThreadPool::globalInstance()->start([] {
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        (void)QImageReader::imageFormat(&nothing);
    });
}

} // namespace

// The bundled pictures, decoded on a worker (QImage is safe off the main thread, QIcon
// and QPixmap are not). The main thread takes the work back if no worker has begun it,
// else waits for it to end, and makes the pixmaps once.
class BundledPictures : public QRunnable
{
public:
    BundledPictures() { setAutoDelete(false); }
    ~BundledPictures() override
    {
        if (!m_finished && !QThreadPool::globalInstance()->tryTake(this))
            m_done.acquire();
    }

    void run() override
    {
        for (const BundledPart &part : bundledParts) {
            forEachPicture(part, [this](const QString &path) {
                if (!m_images.contains(path))
                    m_images.insert(path, decoded(path));
            });
        }
        // The plug-ins only after: a worker loading them holds the list of formats,
        // which every picture read, named format or not, waits for.
        loadImageFormatPlugins();
        m_done.release();
    }

    QPixmap pixmap(const QString &path)
    {
        if (!m_finished) {
            if (QThreadPool::globalInstance()->tryTake(this))
                run();
            m_done.acquire();
            m_finished = true;
            for (auto image = m_images.begin(); image != m_images.end(); ++image)
                m_pixmaps.insert(image.key(), QPixmap::fromImage(std::move(image.value())));
            m_images.clear();
        }
        return m_pixmaps.value(path);
    }

private:
    // In the format a pixmap keeps a picture with transparency in, which QPixmap would
    // otherwise convert it to on the main thread.
    static QImage decoded(const QString &path)
    {
        QImage image = QImageReader(path, "png").read();
        if (image.format() == QImage::Format_ARGB32)
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return image;
    }

    QHash<QString, QImage> m_images;
    QSemaphore m_done;
    // Main thread only.
    bool m_finished = false;
    QHash<QString, QPixmap> m_pixmaps;
};

SharedIconStyle::SharedIconStyle(const QString &key) : QProxyStyle(key)
{
    if (QIcon::themeName().isEmpty() && drawsBundledIcons(*baseStyle())) {
        m_bundled = std::make_unique<BundledPictures>();
        QThreadPool::globalInstance()->start(m_bundled.get());
    } else {
        loadImageFormatPlugins();
    }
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
    QIcon made = bundledIcon(icon);
    if (made.isNull())
        made = QProxyStyle::standardIcon(icon, option, widget);
    m_icons.insert(key, made);
    return made;
}

// Null unless the icon is one the common style would put together from its pictures.
QIcon SharedIconStyle::bundledIcon(StandardPixmap icon) const
{
    if (!m_bundled || !QIcon::themeName().isEmpty())
        return {};
    QIcon made;
    for (const BundledPart &part : bundledParts) {
        if (part.icon != icon)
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
