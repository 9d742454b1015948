#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

#include <memory>

namespace Window::Ui {

class BundledPictures;

// The application's style, with each standard icon made once. Making a standard icon
// decodes every size of its pictures, and the file lists, the sidebar, the folder
// launcher and the file icon provider each ask for the same folder and file icons; a
// made icon is shared from then on. An icon that points the other way in a right-to-left
// layout is kept for each direction.
//
// Without an icon theme, the folder, file, drive and toolbar extension icons are the
// pictures bundled with the style. A worker decodes those while the first window is made,
// and the icons are put together from its images, so that the window's build and first
// paint decode none.
class SharedIconStyle : public QProxyStyle
{
public:
    // `key` names the style to draw with (as QStyleFactory knows it).
    explicit SharedIconStyle(const QString &key);
    ~SharedIconStyle() override;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void polish(QApplication *application) override;
    using QProxyStyle::polish;

    // Reading the first picture of a file loads every image format plug-in, to ask each
    // whether it reads the file: a worker loads them ahead of that picture. Loading a
    // library holds up every other thread's use of memory, so the first window asks for
    // it once it has painted, which needs none.
    void loadImageFormatPlugins();

private:
    QIcon bundledIcon(StandardPixmap icon, bool rightToLeft) const;

    mutable QHash<int, QIcon> m_icons;
    std::shared_ptr<BundledPictures> m_bundled;
    bool m_pluginsAsked = false;
};

} // namespace Window::Ui
