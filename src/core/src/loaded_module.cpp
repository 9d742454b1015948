/*
 * Builds the path of a shared module shipped with the program and loads it: the path is where the
 * module was built when the program folder is unknown or lies inside the build folder, and
 * otherwise a folder reached from the program folder; then one exported entry is resolved.
 */
#include "core/loaded_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>

namespace Core {
namespace {

Q_LOGGING_CATEGORY(lcModules, "com.tessaline.app.modules", QtWarningMsg)

bool isInside(const QString &folder, const QString &parent)
{
    // The parent is given a trailing slash, so "/a/b" counts as inside "/a" but "/ab" does not.
    const QString cleanParent = QDir::cleanPath(parent);
    const QString cleanFolder = QDir::cleanPath(folder);
    return cleanFolder == cleanParent || cleanFolder.startsWith(cleanParent + QLatin1Char('/'));
}

} // namespace

QString programPartPath(const ProgramPlaces &places, const QString &fileName,
                        const QString &builtAt)
{
    if (places.programFolder.isEmpty() ||
        (!places.buildFolder.isEmpty() && isInside(places.programFolder, places.buildFolder)))
        return builtAt;
    // For example, program folder "/opt/t/bin", part "../lib" and file "m.so" clean to
    // "/opt/t/lib/m.so".
    return QDir::cleanPath(places.programFolder + QLatin1Char('/') + places.privateFromProgram +
                           QLatin1Char('/') + fileName);
}

QString programPartPath(const QString &fileName, const char *builtAt)
{
    // Without an application object only a test runs, in the build folder.
    ProgramPlaces places;
    if (QCoreApplication::instance())
        places.programFolder = QCoreApplication::applicationDirPath();
    places.buildFolder = QStringLiteral(VELMORA_BUILD_FOLDER);
    places.privateFromProgram = QStringLiteral(VELMORA_PRIVATE_FROM_PROGRAM);
    return programPartPath(places, fileName, QString::fromUtf8(builtAt));
}

QFunctionPointer loadedModuleEntry(const char *fileName, const char *builtAt, const char *symbol)
{
    QLibrary module(programPartPath(QString::fromUtf8(fileName), builtAt));
    // resolve() loads the library first; destroying the QLibrary does not unload it, so the
    // returned entry stays callable.
    if (const QFunctionPointer entry = module.resolve(symbol))
        return entry;
    qCWarning(lcModules).noquote() << fileName << "could not be loaded:" << module.errorString();
    return nullptr;
}

} // namespace Core
