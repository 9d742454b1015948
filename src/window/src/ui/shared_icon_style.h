#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace Window::Ui {

// The application's style, with each standard icon made once. Making a standard icon
// decodes every size of its pictures, and the file lists, the sidebar, the folder
// launcher and the file icon provider each ask for the same folder and file icons; a
// made icon is shared from then on. An icon that points the other way in a right-to-left
// layout is kept for each direction.
class SharedIconStyle : public QProxyStyle
{
public:
    // `key` names the style to draw with (as QStyleFactory knows it).
    explicit SharedIconStyle(const QString &key);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void polish(QApplication *application) override;
    using QProxyStyle::polish;

private:
    mutable QHash<int, QIcon> m_icons;
};

} // namespace Window::Ui
