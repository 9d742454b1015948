#include "terminal/ui/bell_terminal_view.h"

#include "core/localized_text.h"
#include "platform/path_codec.h"
#include "platform/sound.h"
#include "terminal/shell_session.h"
#include "terminal/typed_text.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace Terminal::Ui {

QStringList droppedFilePaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        const QString path = Platform::PathCodec::pathOfUrl(url);
        if (path.isEmpty())
            return {};
        paths.append(path);
    }
    return paths;
}

BellTerminalView::BellTerminalView(ShellSession &session, Platform::Sound &sound, QWidget *parent)
    : TerminalWidget(session.emulator(), &session.bridge(), parent), m_session(session),
      m_sound(sound)
{
    setAcceptDrops(true);
    // The window's key monitor lets every key through to a widget marked so.
    setProperty("velmoraTerminalView", true);
}

QStringList BellTerminalView::visibleLines() const
{
    return emulator().visibleLines(scrollOffset());
}

bool BellTerminalView::isShellInForeground() const
{
    return m_session.isShellInForeground();
}

void BellTerminalView::copySelection()
{
    if (!emulator().selection().isActive())
        return;
    const QString text = emulator().selectedText();
    QGuiApplication::clipboard()->setText(stripCommonIndent(text));
}

void BellTerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(Core::localizedText(QStringLiteral("コピー"), QStringLiteral("Copy")), this,
                   &BellTerminalView::copySelection);
    menu.addAction(Core::localizedText(QStringLiteral("ペースト"), QStringLiteral("Paste")), this,
                   &BellTerminalView::pasteClipboard);
    menu.exec(event->globalPos());
}

void BellTerminalView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && !droppedFilePaths(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void BellTerminalView::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedFilePaths(event->mimeData()->urls());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    if (!m_session.typeDroppedPaths(paths)) {
        m_sound.beep();
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setFocus(Qt::OtherFocusReason);
}

} // namespace Terminal::Ui
