#include "platform/locale_codeset.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

namespace Platform {

void ensureUtf8CharacterType()
{
    std::setlocale(LC_ALL, "");
    const char *codeset = nl_langinfo(CODESET);
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
        return;
    // LC_ALL would override LC_CTYPE; keep its value for the other categories.
    if (const char *all = std::getenv("LC_ALL"); all && *all) {
        ::setenv("LANG", all, 1);
        ::unsetenv("LC_ALL");
    }
    ::setenv("LC_CTYPE", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace Platform
