#pragma once

#include "commands/quick_look.h"
#include "commands/quick_look_content.h"

#include <QImage>
#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace Commands::Ui {

// A rendered Markdown page: it loads nothing (no pictures, no style sheets, nothing from
// the network) and follows no link itself; a click on an openable link is handed on.
class PreviewPageView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit PreviewPageView(std::function<void(const QUrl &)> openLink, QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
    // Shows a page, with a note at its end when it is only the start of the document. A
    // long page is shown in two steps: a screenful at once, all of it right after that is
    // painted, since the toolkit takes about a millisecond a kilobyte to read a page.
    void showPage(const QString &html, bool truncated);

protected:
    bool viewportEvent(QEvent *event) override;

private:
    struct Page
    {
        QString html;
        bool truncated = false;
    };
    void setPage(const Page &page);

    std::function<void(const QUrl &)> m_openLink;
    // The whole of a page whose first screenful is shown, until that was painted.
    std::optional<Page> m_rest;
};

// The preview window: a utility window that draws what its presenter's item shows (a
// picture, text, a rendered page, or a card of facts), read in the background. It takes
// the keyboard when shown: Space and Escape close the preview, and the arrow keys go
// to the list that had the focus before, so the selection moves and the preview follows.
class QuickLookWindow : public QWidget, public QuickLookPanel
{
    Q_OBJECT
public:
    explicit QuickLookWindow(QuickLookSetup setup, QWidget *parent = nullptr);

    bool isVisible() const override { return QWidget::isVisible(); }
    void setDataSource(QuickLookPresenter *presenter) override { m_source = presenter; }
    void reloadData() override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;

    // What is shown, for checks: the page of the stack on top.
    QWidget *shownPage() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The facts shown are written in the interface language: a new one shows them anew.
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    // The icon of a card: see QuickLookSetup::iconFor.
    QIcon cardIcon(const QString &path, bool isFolder) const;
    void apply(const PreviewContent &content);
    void showCard(const PreviewContent &content);
    void fitPicture();

    QuickLookSetup m_setup;
    QuickLookPresenter *m_source = nullptr;
    QPointer<QWidget> m_keySource;
    quint64 m_generation = 0;
    QImage m_picture;
    QStackedWidget *m_stack;
    QLabel *m_pictureView;
    QPlainTextEdit *m_textView;
    PreviewPageView *m_pageView;
    QWidget *m_card;
    QLabel *m_cardIcon;
    QLabel *m_cardName;
    QLabel *m_cardFacts;
};

} // namespace Commands::Ui
