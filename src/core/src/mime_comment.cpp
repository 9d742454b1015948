#include "core/mime_comment.h"

#include "core/interface_locale.h"
#include "platform/small_file.h"

#include <QStandardPaths>
#include <QXmlStreamReader>

namespace Core {
namespace {

// The translated description from the type's own file of the database ("text/plain.xml"
// under a "mime" data folder), which holds every language's.
QString translatedComment(const QString &typeName, const QStringList &languages)
{
    const QString file =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("mime/") + typeName + QStringLiteral(".xml"));
    if (file.isEmpty())
        return {};
    // The file is the database's, which any program may replace: what is no regular file
    // there (a FIFO would hold the caller for ever) or larger than any type's descriptions
    // in every language is not read.
    constexpr qint64 largestTypeFile = qint64(1) << 20;
    const Platform::Result<QByteArray> source = Platform::readSmallFile(file, largestTypeFile);
    if (!source)
        return {};
    QXmlStreamReader xml(*source);
    qsizetype best = languages.size();
    QString found;
    while (!xml.atEnd() && best > 0) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"comment")
            continue;
        const QString language = xml.attributes().value(QLatin1StringView("xml:lang")).toString();
        const qsizetype rank = language.isEmpty() ? -1 : languages.indexOf(language);
        if (rank >= 0 && rank < best) {
            best = rank;
            found = xml.readElementText();
        }
    }
    return found;
}

} // namespace

QString mimeComment(const QMimeType &type, const QStringList &languages)
{
    if (!languages.isEmpty()) {
        QString translated = translatedComment(type.name(), languages);
        if (!translated.isEmpty())
            return translated;
    }
    return type.comment();
}

QString mimeComment(const QMimeType &type)
{
    return mimeComment(type, mimeLanguages());
}

QStringList mimeLanguages()
{
    const QLocale locale = interfaceLocale();
    if (locale.language() == QLocale::C || locale.language() == QLocale::English)
        return {};
    QStringList languages;
    for (QString language : locale.uiLanguages()) {
        language.replace(u'-', u'_');
        if (!languages.contains(language))
            languages.append(language);
    }
    return languages;
}

} // namespace Core
