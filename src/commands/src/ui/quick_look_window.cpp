/*
 * Implements the preview window, the page view it uses for rendered documents, and the factory
 * that hands a presenter a window created on first need. reloadData asks the presenter for its
 * item, bumps a generation counter and runs loadPreviewContent in the background; the completion
 * drops any stale result, then apply switches the stack to the picture, text, page or card view.
 * Key presses reach handleKey through keyPressEvent and through an event filter on each stacked
 * page and the two viewports, so Space, Escape and the arrows work whichever child has the focus.
 * makeKeyAndOrderFront records the focused widget of another window, and orderOut and arrow
 * forwarding use it.
 */
#include "ui/quick_look_window.h"

#include "core/byte_count.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/monospaced_font.h"
#include "core/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace Commands::Ui {

namespace {

// Pictures are read to fit a large screen; the window scales them down from there.
constexpr int pictureEdge = 2048;
// Size before placement; makeKeyAndOrderFront then resizes the window to the frame that
// centredWindowFrame returns.
constexpr QSize firstSize(820, 640);
// Enough of a page to fill the window's first screen, style sheet included.
constexpr qsizetype firstPageChars = 12 * 1024;

// Chooses a text by interface language; the Japanese comes as UTF-16 literals and the English as
// UTF-8.
QString text(const char16_t *ja, const char *en)
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en));
}

// One line per fact the content carries, in a fixed order: kind, size, resolution, duration, then
// each EXIF row. An absent fact adds no line, so content with no facts gives an empty string.
QString factsText(const PreviewContent &content)
{
    QStringList lines;
    if (!content.kindText.isEmpty())
        lines.append(content.kindText);
    if (content.size)
        lines.append(text(u"サイズ", "Size") + u": " + Core::formatByteCount(*content.size));
    if (content.pixelSize)
        lines.append(text(u"解像度", "Resolution") + u": " + *content.pixelSize);
    if (content.duration)
        lines.append(text(u"長さ", "Duration") + u": " + Core::durationText(*content.duration));
    if (content.exif)
        for (const Core::ExifRow &row : Core::exifRows(*content.exif))
            lines.append(row.label + u": " + row.value);
    return lines.join(u'\n');
}

bool isArrow(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

} // namespace

// The browser itself never follows links. An in-page anchor (no path, only a fragment) scrolls
// this view, an openable link goes to the callback when there is one, and any other link is
// ignored.
PreviewPageView::PreviewPageView(std::function<void(const QUrl &)> openLink, QWidget *parent)
    : QTextBrowser(parent), m_openLink(std::move(openLink))
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (url.isRelative() && url.path().isEmpty() && url.hasFragment())
            scrollToAnchor(url.fragment());
        else if (isOpenablePreviewLink(url) && m_openLink)
            m_openLink(url);
    });
}

// An empty answer that is still an answer: with none, the document would read local
// files itself.
QVariant PreviewPageView::loadResource(int, const QUrl &)
{
    return QVariant(QByteArray());
}

void PreviewPageView::showPage(const QString &html, bool truncated)
{
    // The first step ends at the last newline at or before firstPageChars, so no line is split.
    // For example, a 30,000-character page whose last newline before that limit is at 12,000 shows
    // 12,000 characters first. A page no longer than the limit, or one with no newline in that
    // range (-1) or only at index 0, is shown whole at once.
    const qsizetype firstStep =
        html.size() > firstPageChars ? html.lastIndexOf(u'\n', firstPageChars) : -1;
    // A rest still waiting from the previous page is cleared first, so it can never be shown over
    // this one.
    m_rest.reset();
    if (firstStep <= 0) {
        setPage({html, truncated});
        return;
    }
    // The first step never carries the truncation note; the note comes only with the whole page
    // kept in m_rest.
    setPage({html.first(firstStep), false});
    m_rest = Page{html, truncated};
}

bool PreviewPageView::viewportEvent(QEvent *event)
{
    const bool handled = QTextBrowser::viewportEvent(event);
    // The rest follows once the first screenful is on the screen, not before.
    if (event->type() == QEvent::Paint && m_rest)
        QTimer::singleShot(0, this, [this] {
            // Every paint while the rest is pending queues a call; only the first to run finds
            // m_rest set, and the later ones return here.
            if (!m_rest)
                return;
            // Keeps the place the reader scrolled to during the first step while the full page
            // replaces it.
            const int scrolled = verticalScrollBar()->value();
            // exchange empties m_rest before setPage runs, so the paint that setPage causes queues
            // nothing further.
            setPage(*std::exchange(m_rest, std::nullopt));
            verticalScrollBar()->setValue(scrolled);
        });
    return handled;
}

void PreviewPageView::setPage(const Page &page)
{
    setHtml(page.html);
    if (!page.truncated)
        return;
    // The note is added after the HTML as a new italic block, in the interface language current at
    // the time.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    QTextCharFormat note;
    note.setFontItalic(true);
    end.insertText(text(u"（長い文書のため、最初の部分だけを表示しています）",
                        "(A long document: only its beginning is shown.)"),
                   note);
}

QuickLookWindow::QuickLookWindow(QuickLookSetup setup, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_setup(std::move(setup)), m_stack(new QStackedWidget(this)),
      m_pictureView(new QLabel), m_textView(new QPlainTextEdit),
      m_pageView(new PreviewPageView(m_setup.openLink)), m_card(new QWidget),
      m_cardIcon(new QLabel), m_cardName(new QLabel), m_cardFacts(new QLabel)
{
    setObjectName(QStringLiteral("quickLookWindow"));
    m_pictureView->setAlignment(Qt::AlignCenter);
    // A 1×1 minimum lets the layout shrink the label below its pixmap. Without it the pixmap could
    // hold the window at the picture's size, and fitPicture would never scale down.
    m_pictureView->setMinimumSize(1, 1);
    m_textView->setReadOnly(true);
    m_textView->setFont(Core::monospacedFont());
    m_textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    for (QLabel *label : {m_cardName, m_cardFacts}) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QFont nameFont = m_cardName->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    m_cardName->setFont(nameFont);
    m_cardName->setWordWrap(true);
    auto *cardText = new QVBoxLayout;
    cardText->addStretch();
    cardText->addWidget(m_cardName);
    cardText->addWidget(m_cardFacts);
    cardText->addStretch();
    auto *cardLayout = new QHBoxLayout(m_card);
    cardLayout->addStretch();
    cardLayout->addWidget(m_cardIcon);
    cardLayout->addSpacing(16);
    cardLayout->addLayout(cardText);
    cardLayout->addStretch();
    // Each stacked page, and below it the two viewports, is filtered so handleKey also sees keys
    // that land on a child.
    for (QWidget *page : {static_cast<QWidget *>(m_pictureView), static_cast<QWidget *>(m_textView),
                          static_cast<QWidget *>(m_pageView), m_card}) {
        m_stack->addWidget(page);
        page->installEventFilter(this);
    }
    m_textView->viewport()->installEventFilter(this);
    m_pageView->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    resize(firstSize);
}

QWidget *QuickLookWindow::shownPage() const
{
    return m_stack->currentWidget();
}

void QuickLookWindow::changeEvent(QEvent *event)
{
    // Only a visible window reloads; the facts are rebuilt in the new language through a fresh
    // background read.
    if (event->type() == QEvent::LanguageChange && isVisible())
        reloadData();
    QWidget::changeEvent(event);
}

void QuickLookWindow::reloadData()
{
    const std::optional<PreviewItem> item = m_source ? m_source->previewItem() : std::nullopt;
    // Bumped even when there is no item, so a read still running for an earlier item is dropped
    // when it arrives.
    const quint64 generation = ++m_generation;
    if (!item)
        return;
    setWindowTitle(Core::shownName(item->title));
    // Without a file system or a background runner, only a card with the item's title is shown;
    // the icon is left as it was.
    if (!m_setup.fileSystem || !m_setup.runInBackground) {
        PreviewContent card;
        card.name = item->title;
        showCard(card);
        return;
    }
    // The worker writes into content that both lambdas share, so the result outlives this call and
    // reaches the completion.
    auto content = std::make_shared<PreviewContent>();
    m_setup.runInBackground(
        this,
        [content, fileSystem = m_setup.fileSystem, item = *item] {
            *content = loadPreviewContent(*fileSystem, item, pictureEdge);
        },
        [this, content, generation, path = item->path] {
            // A newer reloadData has started since this read began, so its result is stale and is
            // dropped.
            if (generation != m_generation)
                return;
            // The card's icon is the desktop's, looked up here on the main thread by the
            // name and the kind the worker found, never by asking the disk again.
            if (content->kind == PreviewContent::Kind::Card)
                m_cardIcon->setPixmap(cardIcon(path, content->isFolder).pixmap(QSize(128, 128)));
            apply(*content);
        });
}

QIcon QuickLookWindow::cardIcon(const QString &path, bool isFolder) const
{
    if (m_setup.iconFor)
        return m_setup.iconFor(path, isFolder);
    return QFileIconProvider().icon(isFolder ? QAbstractFileIconProvider::Folder
                                             : QAbstractFileIconProvider::File);
}

void QuickLookWindow::apply(const PreviewContent &content)
{
    // Cleared first, so a later resize shows nothing of an earlier picture while another kind of
    // content is up.
    m_picture = {};
    switch (content.kind) {
    case PreviewContent::Kind::Picture:
        m_picture = content.picture;
        m_stack->setCurrentWidget(m_pictureView);
        fitPicture();
        break;
    case PreviewContent::Kind::Text:
        m_textView->setPlainText(content.text);
        m_stack->setCurrentWidget(m_textView);
        break;
    case PreviewContent::Kind::Page:
        m_pageView->showPage(content.html, content.truncated);
        m_stack->setCurrentWidget(m_pageView);
        break;
    case PreviewContent::Kind::Card:
        showCard(content);
        break;
    }
}

void QuickLookWindow::showCard(const PreviewContent &content)
{
    m_cardName->setText(Core::shownName(content.name));
    m_cardFacts->setText(content.isFolder ? text(u"フォルダ", "Folder") : factsText(content));
    m_stack->setCurrentWidget(m_card);
}

void QuickLookWindow::fitPicture()
{
    if (m_picture.isNull()) {
        m_pictureView->clear();
        return;
    }
    // Room is counted in device pixels. A picture larger in either direction is scaled to fit with
    // its proportions kept; a smaller one is shown at its own size and never enlarged. For
    // example, a 2048×1536 picture in an 800×600 label at ratio 2 has 1600×1200 of room, is scaled
    // to 1600×1200, and the pixmap's ratio draws it in 800×600 logical pixels.
    const QSize room = m_pictureView->size() * devicePixelRatioF();
    QImage shown = m_picture.width() > room.width() || m_picture.height() > room.height()
                       ? m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : m_picture;
    QPixmap pixmap = QPixmap::fromImage(shown);
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    m_pictureView->setPixmap(pixmap);
}

void QuickLookWindow::makeKeyAndOrderFront()
{
    // The list that had the focus gets the arrow keys while the preview has it.
    QWidget *focus = QApplication::focusWidget();
    // A focus inside the preview itself is not recorded, so m_keySource stays the earlier list
    // when the preview already had the keyboard.
    if (focus && focus->window() != this)
        m_keySource = focus;
    // Over the middle of the window it was asked from, wholly on the screen, also when
    // that window is narrower than the preview or partly off the screen. The window's
    // frame is taken to be as wide as the asking window's.
    if (QWidget *owner = m_keySource ? m_keySource->window() : nullptr;
        owner && owner->screen() && !QWidget::isVisible()) {
        // For example, an owner of 1000×700 inside a 1002×730 frame gives 2×30: an 820×640 preview
        // is placed as an 822×670 frame and then resized back by 2×30.
        const QSize frameExtra = owner->frameGeometry().size() - owner->size();
        const QRect frame = Core::centredWindowFrame(size() + frameExtra, owner->frameGeometry(),
                                                     owner->screen()->availableGeometry());
        resize(frame.size() - frameExtra);
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
    // The focus goes to the shown page, so the filter on that page receives the keys.
    m_stack->currentWidget()->setFocus();
}

void QuickLookWindow::orderOut()
{
    // Read before hide, because once hidden the window is no longer the active one.
    const bool hadKeyboard = isActiveWindow();
    hide();
    // The keyboard goes back to the list the preview took it from.
    if (hadKeyboard && m_keySource) {
        m_keySource->window()->activateWindow();
        m_keySource->setFocus();
    }
}

bool QuickLookWindow::handleKey(QKeyEvent *event)
{
    // Any modifier except the keypad flag lets the key pass to the default handling, so Space and
    // the arrows still count when they come from the numeric keypad.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        // With a presenter, closing is asked of it; with none, the window simply hides itself.
        if (m_source)
            m_source->close();
        else
            hide();
        return true;
    }
    if (isArrow(event->key()) && m_keySource) {
        // A new key press with the same key and modifiers is sent synchronously to the list, so
        // its selection moves while the preview keeps the keyboard.
        QKeyEvent forwarded(QEvent::KeyPress, event->key(), event->modifiers());
        QCoreApplication::sendEvent(m_keySource, &forwarded);
        return true;
    }
    return false;
}

bool QuickLookWindow::eventFilter(QObject *, QEvent *event)
{
    // Key presses on every watched child go to handleKey; a key it takes is consumed, and any
    // other reaches the child as usual.
    return event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event));
}

void QuickLookWindow::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

void QuickLookWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The picture is scaled anew from the kept original at every size, so enlarging the window
    // again recovers detail lost by an earlier shrink.
    fitPicture();
}

} // namespace Commands::Ui

namespace Commands {

// The window is made only when the presenter asks with create set. It is then kept in a slot
// shared by every copy of the lambda, so it lives as long as any copy does. Asking without create
// returns null until that first creation. The lambda captures a copy of setup.
std::unique_ptr<QuickLookPresenter> makeQuickLook(const QuickLookSetup &setup)
{
    auto window = std::make_shared<std::unique_ptr<Ui::QuickLookWindow>>();
    QuickLookPresenter::Services services;
    services.fileSystem = setup.fileSystem;
    services.runInBackground = setup.runInBackground;
    services.panel = [window, setup](bool create) -> QuickLookPanel * {
        if (!*window && create)
            *window = std::make_unique<Ui::QuickLookWindow>(setup);
        return window->get();
    };
    return std::make_unique<QuickLookPresenter>(std::move(services));
}

} // namespace Commands
