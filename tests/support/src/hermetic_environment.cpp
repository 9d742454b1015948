/*
 * Makes one temporary root per process on first use, and points HOME, the XDG folders and the
 * shell's settings below it. Both functions share that root, and it is removed when the static is
 * destroyed at exit.
 */
#include "testsupport/hermetic_environment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace TestSupport {
namespace {

QTemporaryDir &rootDir()
{
    // Static, so every call sees the same folder for the whole run.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    return dir;
}

void setFolder(const char *variable, const QString &path)
{
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

} // namespace

void makeEnvironmentHermetic()
{
    const QString root = rootDir().path();
    setFolder("HOME", root + QStringLiteral("/home"));
    setFolder("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    setFolder("XDG_DATA_HOME", root + QStringLiteral("/data"));
    setFolder("XDG_CACHE_HOME", root + QStringLiteral("/cache"));
    setFolder("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
    // The XDG specification requires the runtime folder to be accessible only to its owner.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A value that is already set is kept; otherwise the standard fallback is used.
    if (qEnvironmentVariableIsEmpty("XDG_DATA_DIRS"))
        qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    qputenv("HISTFILE", "");
    qputenv("ZDOTDIR", QFile::encodeName(root + QStringLiteral("/home")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_CTYPE", "C.UTF-8");
}

QString hermeticRoot()
{
    return rootDir().path();
}

} // namespace TestSupport
