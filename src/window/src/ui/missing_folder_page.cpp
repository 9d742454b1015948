/*
 * Shows a centred, bold sentence saying a folder is gone, with the folder's full path dimmed
 * beneath it. `setFolder` stores the path and fills both labels. `changeEvent` calls `setFolder`
 * again on a language change, so the sentence follows the new language.
 */
#include "ui/missing_folder_page.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace Window::Ui {

MissingFolderPage::MissingFolderPage(QWidget *parent)
    : QWidget(parent), m_title(new QLabel), m_path(new QLabel)
{
    setObjectName(QStringLiteral("missingFolderPage"));
    // The page fills itself with the Base colour, so it covers the area where the browser would
    // be.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // Folder names come from the disk: never read as markup.
    for (QLabel *label : {m_title, m_path}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_title->setObjectName(QStringLiteral("missingFolderTitle"));
    QFont font = m_title->font();
    font.setBold(true);
    // The title is 1.3 times the default size; a 10 pt font becomes 13 pt.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_title->setFont(font);
    m_path->setObjectName(QStringLiteral("missingFolderPath"));
    // The placeholder-text role draws the path in a dimmer colour than the title.
    m_path->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(this);
    // A stretch above and below keeps the two labels centred vertically.
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addWidget(m_path);
    layout->addStretch();
}

void MissingFolderPage::setFolder(const QString &path)
{
    // The path is kept so that a later language change can rebuild both labels from it.
    m_folder = path;
    m_title->setText(Core::localizedText(
        QStringLiteral("フォルダ「{0}」は見つかりません。移動されたか削除されました。"),
        QStringLiteral("The folder “{0}” is no longer there. It was moved or deleted."),
        Core::isolatedText(QFileInfo(path).fileName())));
    m_path->setText(Core::isolatedPath(path));
}

void MissingFolderPage::changeEvent(QEvent *event)
{
    // An empty path means `setFolder` was never called, so there is nothing to say again.
    if (event->type() == QEvent::LanguageChange && !m_folder.isEmpty())
        setFolder(m_folder);
    QWidget::changeEvent(event);
}

} // namespace Window::Ui
