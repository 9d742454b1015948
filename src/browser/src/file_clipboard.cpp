/*
 * Puts lists of file URLs on the clipboard and reads them back. Two forms are used: the standard
 * URL list, and a GNOME-style text made of a verb line followed by one encoded URL per line.
 * contents writes both forms, with the verb always "copy". fileUrls prefers the URL list and falls
 * back to the GNOME text, and it yields nothing unless the dropped-files check reports only local
 * files. isCut reads the GNOME verb, or a KDE marker when the GNOME form is absent, and localPaths
 * turns URLs into paths.
 */
#include "browser/file_clipboard.h"

#include "core/file_drop.h"
#include "core/url_path.h"

#include <QMimeData>

namespace Browser::FileClipboard {

namespace {

const QString gnomeFormat = QStringLiteral("x-special/gnome-copied-files");
const QString kdeCutFormat = QStringLiteral("application/x-kde-cutselection");

// The first line: "copy" or "cut".
QByteArray gnomeVerb(const QByteArray &data)
{
    // Only the text before the first newline counts, trimmed; data with no newline is taken whole,
    // so a bare "cut" still matches.
    const qsizetype end = data.indexOf('\n');
    return (end < 0 ? data : data.left(end)).trimmed();
}

QList<QUrl> gnomeUrls(const QByteArray &data)
{
    QList<QByteArray> lines = data.split('\n');
    if (lines.isEmpty())
        return {};
    const QByteArray verb = gnomeVerb(lines.takeFirst());
    if (verb != "copy" && verb != "cut")
        return {};
    QList<QUrl> urls;
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        // Blank and whitespace-only lines are skipped. A malformed line still lands in the list,
        // as an invalid QUrl, rather than being dropped here.
        if (!trimmed.isEmpty())
            urls.append(QUrl::fromEncoded(trimmed, QUrl::StrictMode));
    }
    return urls;
}

} // namespace

std::unique_ptr<QMimeData> contents(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    // For two URLs the text reads "copy\n<url1>\n<url2>", with no trailing newline.
    QByteArray gnome("copy");
    for (const QUrl &url : urls)
        gnome += '\n' + url.toEncoded();
    data->setData(gnomeFormat, gnome);
    return data;
}

QList<QUrl> fileUrls(const QMimeData *pasteboard)
{
    if (!pasteboard)
        return {};
    const QList<QUrl> urls = pasteboard->hasUrls() ? Core::uriList(pasteboard)
                                                   : gnomeUrls(pasteboard->data(gnomeFormat));
    // The rule of a drop: a file of another host, or one named by no whole path, would
    // name another item of this machine.
    if (!Core::DraggedFiles::fromUrls(urls).onlyLocalFiles)
        return {};
    return urls;
}

bool isCut(const QMimeData *pasteboard)
{
    if (!pasteboard)
        return false;
    if (pasteboard->hasFormat(gnomeFormat))
        return gnomeVerb(pasteboard->data(gnomeFormat)) == "cut";
    return pasteboard->data(kdeCutFormat).trimmed() == "1";
}

QStringList localPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        if (const QString path = Core::UrlPath::fromUrl(url); !path.isEmpty())
            paths.append(path);
    return paths;
}

} // namespace Browser::FileClipboard
