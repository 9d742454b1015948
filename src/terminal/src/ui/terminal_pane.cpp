#include "terminal/ui/terminal_pane.h"

#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_theme.h"
#include "terminal/ui/bell_terminal_view.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Terminal::Ui {

namespace {

QString folderName(const QString &folder)
{
    const QString name = QFileInfo(folder).fileName();
    return name.isEmpty() ? QStringLiteral("/") : name;
}

QPushButton *flatButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TerminalPane::TerminalPane(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_folderLabel(new QLabel(this)),
      m_follow(flatButton(Core::localizedText(QStringLiteral("合わせる"), QStringLiteral("Follow")),
                          this)),
      m_host(new QStackedWidget(this))
{
    Q_ASSERT(m_services.store && m_services.sound);
    setObjectName(QStringLiteral("terminalPane"));
    m_host->setObjectName(QStringLiteral("terminalHost"));
    m_folderLabel->setObjectName(QStringLiteral("terminalFolder"));
    m_folderLabel->setTextFormat(Qt::PlainText);
    connect(m_follow, &QPushButton::clicked, this, [this] {
        if (m_services.onSync)
            m_services.onSync();
    });
    auto *close = flatButton(QStringLiteral("✕"), this);
    close->setToolTip(Core::localizedText(QStringLiteral("ターミナルを閉じる（⌃`）"),
                                          QStringLiteral("Close the terminal (⌃`)")));
    connect(close, &QPushButton::clicked, this, [] {
        Core::NotificationCenter::defaultCenter().post(Core::Names::tessalineToggleTerminal);
    });

    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 10, 6);
    header->setSpacing(8);
    header->addWidget(m_folderLabel);
    header->addWidget(m_follow);
    header->addStretch(1);
    header->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(m_host, 1);

    connect(m_services.store, &TerminalSessionStore::sessionClosed, this, &TerminalPane::forget);
}

void TerminalPane::display(const QUuid &tab, const QString &folder, const QString &browserFolder)
{
    refreshHeader(folder, browserFolder);
    BellTerminalView *view = viewFor(tab, folder);
    if (m_host->currentWidget() == view)
        return;
    // The keyboard focus goes with the terminal when the one before had it.
    QWidget *before = m_host->currentWidget();
    const bool hadFocus = before && before->hasFocus();
    m_host->setCurrentWidget(view);
    if (hadFocus)
        view->setFocus(Qt::OtherFocusReason);
}

BellTerminalView *TerminalPane::currentView() const
{
    return qobject_cast<BellTerminalView *>(m_host->currentWidget());
}

BellTerminalView *TerminalPane::viewFor(const QUuid &tab, const QString &folder)
{
    ShellSession &session = m_services.store->activate(tab, folder);
    const QString key = TerminalSessionStore::sessionKey(folder);
    if (BellTerminalView *view = m_views.value(key); view && &view->session() == &session)
        return view;
    forget(key);
    auto *view = new BellTerminalView(session, *m_services.sound, m_host);
    view->setKeyboardServices(m_services.keyboard);
    // The window's key monitor lets every key through to a terminal view.
    view->setProperty("velmoraTerminalView", true);
    if (m_services.font)
        view->setTerminalFont(m_services.font->font(), m_services.font->lineSpacing());
    if (m_services.themes)
        applyTheme(m_services.themes->theme(), session.emulator(), palette());
    m_host->addWidget(view);
    m_views.insert(key, view);
    return view;
}

void TerminalPane::forget(const QString &key)
{
    if (QPointer<BellTerminalView> view = m_views.take(key))
        delete view.data();
}

void TerminalPane::refreshHeader(const QString &folder, const QString &browserFolder)
{
    const bool differ =
        TerminalSessionStore::sessionKey(folder) != TerminalSessionStore::sessionKey(browserFolder);
    m_folderLabel->setText(folderName(folder));
    m_folderLabel->setToolTip(folder);
    m_follow->setVisible(differ);
    m_follow->setToolTip(Core::localizedText(
        QStringLiteral("ファイル一覧の場所（%1）にターミナルを合わせる").arg(browserFolder),
        QStringLiteral("Move the terminal to the file list's folder (%1)").arg(browserFolder)));
}

} // namespace Terminal::Ui
