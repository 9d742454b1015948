#pragma once

#include "tools/second_parses.h"

#include "shell_words.h"

#include <QList>

namespace Tools {

// The places in a script where a name would become part of a longer text that some
// program may read as code, whichever program that is: "{files}" inside a quoted word
// with other text or glued to it ("echo {files}", alias.x='!echo {files}'), a variable
// that may hold a name glued to text other than a path's ("echo $f", but not
// "${f%.*}.png"), and a here-string or here-document that may carry a name. A word
// inside a place already `found` is left to it. The places found have no position in
// the command: the names are never joined for them.
QList<SecondParse> namePlacements(const ShellScript &script, const QList<SecondParse> &found);

} // namespace Tools
