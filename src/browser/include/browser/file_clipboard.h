#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>

class QMimeData;

namespace Browser {

// The pasteboard form of copied files that other file managers read and write: a
// text/uri-list, and the "x-special/gnome-copied-files" list that starts with the word
// "copy" or "cut" (some file managers mark a cut with "application/x-kde-cutselection"
// instead).
namespace FileClipboard {

std::unique_ptr<QMimeData> contents(const QList<QUrl> &urls);
// The file URLs on a pasteboard, from either form; empty when it holds anything that
// is not a local file.
QList<QUrl> fileUrls(const QMimeData *pasteboard);
// Whether the files were cut: pasting moves them.
bool isCut(const QMimeData *pasteboard);
// The local paths of file URLs, in their order; others are left out. A paste copies
// (or, after a cut, moves) these.
QStringList localPaths(const QList<QUrl> &urls);

} // namespace FileClipboard
} // namespace Browser
