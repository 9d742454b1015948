#pragma once

#include <QWidget>

class QVBoxLayout;

namespace Window::Ui {

// The sidebar column of the window. The sidebar's own lists come later; until then the
// column holds the sections the window itself provides (the mounted volumes) under a
// plain heading.
class SidebarColumn : public QWidget
{
    Q_OBJECT
public:
    explicit SidebarColumn(QWidget *parent = nullptr);

    void addSection(QWidget *section);
    QSize sizeHint() const override;

private:
    QVBoxLayout *m_sections;
};

} // namespace Window::Ui
