/*
 * Builds the remote-access settings page and keeps it in step with the access server. The
 * constructor builds the widgets once, sets their texts, fills them from the server, and then
 * refreshes on every changed signal. A language change sets the texts again and refreshes. refresh
 * derives everything it shows through RemoteSettingsContent, so the page keeps no state of its own
 * beyond the pairing link last drawn. Renewing the pairing code goes through a confirm callback,
 * and askToRenew can serve as that callback with a modal warning box.
 */
#include "remote_server/ui/remote_settings_tab.h"

#include "remote_server/qr_image.h"
#include "remote_server/remote_access_server.h"
#include "remote_server/remote_settings_content.h"

#include "core/localized_text.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace Remote::Server::Ui {

namespace {

QLabel *secondaryLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    // Secondary notes are drawn in the palette's placeholder colour rather than the normal text
    // colour.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void showRow(QLabel *label, const QString &text)
{
    // Empty text hides the row, so a row with no content leaves no blank gap in the layout.
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

RemoteSettingsTab::RemoteSettingsTab(RemoteAccessServer &server, QString appName, QWidget *parent,
                                     ConfirmRenewal confirmRenewal)
    : QWidget(parent), m_server(server), m_appName(std::move(appName)),
      m_confirmRenewal(std::move(confirmRenewal))
{
    // build must run first, because retranslate and refresh write into the widgets it creates.
    build();
    retranslate();
    refresh();
    connect(&m_server, &RemoteAccessServer::changed, this, &RemoteSettingsTab::refresh);
    // Only the user's click switches; a refresh that sets the box does not.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) { m_server.setEnabled(on); });
    connect(m_renew, &QPushButton::clicked, this, &RemoteSettingsTab::renew);
}

void RemoteSettingsTab::build()
{
    auto *layout = new QVBoxLayout(this);
    m_switch = new QCheckBox(this);
    m_description = secondaryLabel(this);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    layout->addWidget(m_switch);
    layout->addWidget(m_description);
    layout->addWidget(m_status);

    // All details live in one widget, so refresh can show or hide them together with a single call
    // as the server starts or stops.
    m_details = new QWidget(this);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->addWidget(divider(m_details));
    m_clients = new QLabel(m_details);
    m_relay = new QLabel(m_details);
    m_address = new QLabel(m_details);
    // The local address can be selected with the mouse so it can be copied.
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel *row : {m_clients, m_relay, m_address})
        details->addWidget(row);
    details->addWidget(divider(m_details));
    m_qr = new QLabel(m_details);
    m_qr->setAlignment(Qt::AlignCenter);
    m_caption = secondaryLabel(m_details);
    m_caption->setAlignment(Qt::AlignCenter);
    details->addWidget(m_qr);
    details->addWidget(m_caption);
    details->addWidget(divider(m_details));
    m_renew = new QPushButton(m_details);
    m_renewNote = secondaryLabel(m_details);
    // Left alignment keeps the button at its natural width instead of stretching it across the
    // page.
    details->addWidget(m_renew, 0, Qt::AlignLeft);
    details->addWidget(m_renewNote);
    layout->addWidget(m_details);
    layout->addStretch();
}

void RemoteSettingsTab::retranslate()
{
    m_switch->setText(Core::localizedText(QStringLiteral("iPhone・iPad から使う"),
                                          QStringLiteral("Allow iPhone and iPad Access")));
    // {0} is filled in with the app name given to the constructor.
    m_description->setText(Core::localizedText(
        QStringLiteral(
            "iPhone や iPad の {0} から、このコンピュータのターミナルを見て、そのまま打てます。"
            "同じ Wi‑Fi では直接、外出先では中継サーバ経由でつながります。"),
        QStringLiteral(
            "Lets {0} on your iPhone or iPad show this computer's terminals and type into "
            "them. On the same Wi‑Fi it connects directly; away from home it goes "
            "through the relay."),
        m_appName));
    m_qr->setAccessibleName(Core::localizedText(QStringLiteral("ペアリング用の QR コード"),
                                                QStringLiteral("Pairing QR code")));
    m_caption->setText(
        Core::localizedText(QStringLiteral("iPhone や iPad の {0} で読み取ってください"),
                            QStringLiteral("Scan this in {0} on your iPhone or iPad"), m_appName));
    m_renew->setText(Core::localizedText(QStringLiteral("合言葉を作り直す"),
                                         QStringLiteral("Create a New Pairing Code")));
    m_renewNote->setText(Core::localizedText(
        QStringLiteral("作り直すと、これまで登録した端末はつながらなくなります。"
                       "QR を読ませ直してください。"),
        QStringLiteral("After this, devices you have already paired can no longer connect. "
                       "Scan the new QR code on each of them.")));
}

void RemoteSettingsTab::refresh()
{
    const auto content = RemoteSettingsContent::from(RemoteSettingsFacts::of(m_server));
    m_switch->setChecked(content.switchedOn);
    m_switch->setEnabled(content.canSwitch);
    showRow(m_status, content.status);
    m_details->setVisible(content.showsDetails);
    showRow(m_clients, content.clients);
    showRow(m_relay, content.relay);
    showRow(m_address, content.localAddress);
    // The code is drawn again only when the link changes.
    if (content.pairingLink != m_shownLink) {
        m_shownLink = content.pairingLink;
        // An empty link clears the pixmap; otherwise the QR image is built at qrSide.
        const QImage image = m_shownLink.isEmpty() ? QImage() : makeQRImage(m_shownLink, qrSide);
        m_qr->setPixmap(QPixmap::fromImage(image));
    }
    // Visibility follows the pixmap that was actually set, so a QR image that failed to build also
    // hides the caption.
    const bool hasCode = !m_qr->pixmap().isNull();
    m_qr->setVisible(hasCode);
    m_caption->setVisible(hasCode);
}

void RemoteSettingsTab::renew()
{
    // Without a confirm callback the button does nothing; the pairing is regenerated only when the
    // callback returns true.
    if (m_confirmRenewal && m_confirmRenewal(this))
        m_server.regeneratePairing();
}

bool RemoteSettingsTab::askToRenew(QWidget *parent)
{
    QMessageBox box(
        QMessageBox::Warning,
        Core::localizedText(QStringLiteral("合言葉を作り直しますか？"),
                            QStringLiteral("Create a new pairing code?")),
        Core::localizedText(QStringLiteral("これまで登録した端末はつながらなくなります。"),
                            QStringLiteral("Devices you have already paired will no "
                                           "longer connect.")),
        QMessageBox::NoButton, parent);
    QPushButton *create =
        box.addButton(Core::localizedText(QStringLiteral("作り直す"), QStringLiteral("Create New")),
                      QMessageBox::DestructiveRole);
    QPushButton *cancel =
        box.addButton(Core::localizedText(QStringLiteral("キャンセル"), QStringLiteral("Cancel")),
                      QMessageBox::RejectRole);
    // Cancel is the default, so pressing Enter keeps the existing pairings.
    box.setDefaultButton(cancel);
    box.exec();
    // Any way of closing the box other than the create button counts as no.
    return box.clickedButton() == create;
}

void RemoteSettingsTab::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // refresh follows because the status texts come localized from RemoteSettingsContent and
        // would otherwise stay in the old language.
        refresh();
    }
    QWidget::changeEvent(event);
}

} // namespace Remote::Server::Ui
