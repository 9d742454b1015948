#include "core/quick_file_actions.h"

namespace Core::QuickFileActions {

// The build made with clang (the fuzz targets) cannot compile qpdf's headers against
// this C++ library, so it combines no PDFs.
std::optional<QString> combinePDFs(Platform::FileSystem &, const QStringList &, const QString &)
{
    return std::nullopt;
}

} // namespace Core::QuickFileActions
