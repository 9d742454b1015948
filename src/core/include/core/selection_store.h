#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace Core {

// The file URLs selected in the browser, published for parts outside it (the command
// palette). The browser writes them in display order; observers hear of real changes
// only.
class FileSelectionStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<QUrl> urls READ urls WRITE setUrls NOTIFY urlsChanged)
public:
    explicit FileSelectionStore(QObject *parent = nullptr) : QObject(parent) {}

    static FileSelectionStore &shared();

    const QList<QUrl> &urls() const { return m_urls; }
    void setUrls(const QList<QUrl> &urls);

Q_SIGNALS:
    void urlsChanged();

private:
    QList<QUrl> m_urls;
};

} // namespace Core
