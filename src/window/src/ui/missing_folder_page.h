#pragma once

#include <QWidget>

class QLabel;

namespace Window::Ui {

// What a tab shows in place of its browser while the folder it shows is no longer on
// disk (removed, or moved where it could not be followed): a sentence that says so and
// the folder's path. Owned by the window's tab area.
class MissingFolderPage : public QWidget
{
    Q_OBJECT
public:
    explicit MissingFolderPage(QWidget *parent = nullptr);

    void setFolder(const QString &path);
    QString folder() const { return m_folder; }

protected:
    // The page says it again in a language applied while it shows.
    void changeEvent(QEvent *event) override;

private:
    QString m_folder;
    QLabel *m_title;
    QLabel *m_path;
};

} // namespace Window::Ui
