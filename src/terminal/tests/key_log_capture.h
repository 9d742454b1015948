#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

// Turns the terminal's key category on and collects what it logs while it lives, so a
// test can check that typed text never reaches the log.
class KeyLogCapture
{
public:
    KeyLogCapture() : m_previous(qInstallMessageHandler(capture))
    {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("com.tessaline.app.terminal-keys=true"));
    }
    ~KeyLogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
    }
    KeyLogCapture(const KeyLogCapture &) = delete;
    KeyLogCapture &operator=(const KeyLogCapture &) = delete;

    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    static void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (QByteArray(context.category) == "com.tessaline.app.terminal-keys")
            lines().append(message);
    }

    QtMessageHandler m_previous;
};
