#include "core/loaded_module.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>

namespace Core {
namespace {

Q_LOGGING_CATEGORY(lcModules, "com.tessaline.app.modules", QtWarningMsg)

} // namespace

QFunctionPointer loadedModuleEntry(const char *fileName, const char *builtAt, const char *symbol)
{
    QStringList places;
    if (QCoreApplication::instance())
        places.append(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                      QString::fromUtf8(fileName));
    places.append(QString::fromUtf8(builtAt));
    QString problems;
    for (const QString &place : places) {
        QLibrary module(place);
        if (const QFunctionPointer entry = module.resolve(symbol))
            return entry;
        problems += QLatin1Char('\n') + module.errorString();
    }
    qCWarning(lcModules).noquote() << fileName << "could not be loaded:" << problems;
    return nullptr;
}

} // namespace Core
