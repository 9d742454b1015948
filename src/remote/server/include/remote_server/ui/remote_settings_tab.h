#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Remote::Server {
class RemoteAccessServer;
}

namespace Remote::Server::Ui {

// The settings window's page for remote access: the switch, the line on why remote
// access stays stopped, and while the server runs the connected devices, the relay,
// the local address, the pairing QR code and the button that renews the pairing after
// asking. It only shows the server's state and calls it; the window adds it to the
// settings window.
class RemoteSettingsTab : public QWidget
{
    Q_OBJECT

public:
    // Asks whether to renew the pairing; the default asks with a dialog.
    using ConfirmRenewal = std::function<bool(QWidget *parent)>;

    // The QR code is drawn this many points wide.
    static constexpr int qrSide = 180;

    RemoteSettingsTab(RemoteAccessServer &server, QString appName, QWidget *parent = nullptr,
                      ConfirmRenewal confirmRenewal = askToRenew);

    static bool askToRenew(QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void retranslate();
    void refresh();
    void renew();

    RemoteAccessServer &m_server;
    const QString m_appName;
    ConfirmRenewal m_confirmRenewal;
    QCheckBox *m_switch = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_details = nullptr;
    QLabel *m_clients = nullptr;
    QLabel *m_relay = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_qr = nullptr;
    QLabel *m_caption = nullptr;
    QPushButton *m_renew = nullptr;
    QLabel *m_renewNote = nullptr;
    QString m_shownLink;
};

} // namespace Remote::Server::Ui
