#pragma once

// Parts that need large libraries (video probing, text recognition, PDF reading) live in
// modules of their own, loaded when first used: those libraries and the many they pull
// in then cost a start of the program nothing.

#include <QLibrary>
#include <QString>
#include <QtGlobal>

namespace Core {

// Where the program finds the files of its own that are not the program itself: the
// loaded modules and the helper programs. An installed program keeps them in its private
// folder, at a fixed place relative to its own folder (bin/../lib/velmora or the like),
// so the whole installation can live under any prefix. A program that runs inside the
// folder it was built in (the program itself or a test) uses them where the build put
// them; nothing else ever reads the build folder, so an installed program works once
// the build is gone and never picks up a stale part from it. A build made only to be
// installed knows no build folder (its paths are empty): it holds no path of it.
struct ProgramPlaces
{
    QString programFolder;      // the running program's folder
    QString buildFolder;        // the build's top folder
    QString privateFromProgram; // the private folder, relative to the program's folder
};

// The path of the part `fileName`, which the build put at `builtAt`.
QString programPartPath(const ProgramPlaces &places, const QString &fileName,
                        const QString &builtAt);
// The same for this process, with the places it was built and installed for.
QString programPartPath(const QString &fileName, const char *builtAt);

// The entry point `symbol` of the module file `fileName` (see programPartPath). The
// module stays loaded for the rest of the run. Null when the module or the entry is
// missing.
QFunctionPointer loadedModuleEntry(const char *fileName, const char *builtAt, const char *symbol);

} // namespace Core
