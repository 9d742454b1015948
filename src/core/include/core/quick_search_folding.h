#pragma once

#include <QString>
#include <QStringView>

namespace Core {

// The same text as foldForSearch, made far faster for long text: each character is
// folded once into a table (a page of 256 characters at a time, on first use) and
// looked up from then on. Text holding a character whose folding can depend on its
// neighbours (a combining mark, a capital sigma, a character outside the basic
// plane) is folded whole by foldForSearch. Safe to call from any thread.
QString quickFoldForSearch(QStringView text);

} // namespace Core
