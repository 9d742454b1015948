#pragma once

namespace Platform {

// Archive and file-name code needs a UTF-8 character type: when the locale's codeset
// is not UTF-8 (a plain "C" or "POSIX" locale), switches LC_CTYPE to C.UTF-8 for this
// process and its children. Called first thing in main, before the application object
// reads the locale.
void ensureUtf8CharacterType();

} // namespace Platform
