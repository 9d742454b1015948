#include "ui/shared_icon_style.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QStyleOption>
#include <QThreadPool>

namespace Window::Ui {

SharedIconStyle::SharedIconStyle(const QString &key) : QProxyStyle(key)
{
    // Reading the first picture of a standard icon loads every image format plug-in, to
    // ask each whether it reads the file. A worker loads them while the window is made,
    // so that the first icon finds them loaded.
    QThreadPool::globalInstance()->start([] {
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        (void)QImageReader::imageFormat(&nothing);
    });
}

QIcon SharedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                                    const QWidget *widget) const
{
    // The common style reads the direction from the option, else from the application.
    const bool rightToLeft =
        option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const int key = int(icon) * 2 + (rightToLeft ? 1 : 0);
    if (const auto found = m_icons.constFind(key); found != m_icons.cend())
        return *found;
    QIcon made = QProxyStyle::standardIcon(icon, option, widget);
    m_icons.insert(key, made);
    return made;
}

// The style set anew (or another icon theme) polishes the application again.
void SharedIconStyle::polish(QApplication *application)
{
    m_icons.clear();
    QProxyStyle::polish(application);
}

} // namespace Window::Ui
