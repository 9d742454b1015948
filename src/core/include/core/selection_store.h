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

    const QList<QUrl> &urls() const;
    void setUrls(const QList<QUrl> &urls);
    // The same given as paths. Their URLs are made when first asked for: selecting every
    // item of a large folder must not make a URL for each on the spot.
    void setPaths(const QStringList &paths);

Q_SIGNALS:
    void urlsChanged();

private:
    mutable QList<QUrl> m_urls;
    QStringList m_paths;
    mutable bool m_urlsMade = true;
};

} // namespace Core
