#pragma once

#include "sidebar/sidebar_category.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <optional>

namespace Sidebar {

// The sidebar's "directories.json": a pretty-printed JSON array of categories with
// their nested folders, keys sorted, identifiers as upper-case UUID text, unset
// optional fields left out.
QByteArray encodeCategories(const QList<SidebarCategory> &categories);

// Reads the current form. A missing required key, a value of the wrong type, a bad
// identifier or an unknown tint anywhere makes the whole document unreadable.
std::optional<QList<SidebarCategory>> decodeCategories(const QByteArray &json);

// Reads the older form of the file: a bare array of folders without categories.
std::optional<QList<Core::RegisteredDirectory>> decodeFlatDirectories(const QByteArray &json);

// Replaces symbol names written by older versions, at every depth. Returns whether
// any name changed; running it again changes nothing.
bool migrateSymbolNames(QList<SidebarCategory> &categories);

// Gives every category and every folder whose id an earlier one of its kind already
// has, in sidebar order, a fresh id. A file edited by hand may repeat ids, and a folder
// sharing its id with one of its own ancestors would make the outline endless. Returns
// whether any id changed.
bool renewDuplicateIds(QList<SidebarCategory> &categories);
bool renewDuplicateIds(QList<Core::RegisteredDirectory> &directories);

// PNG data of the image scaled down (never up) so that its longer side is at most
// maxDimension pixels; nothing for an image without a usable size.
std::optional<QByteArray> scaledPNGData(const QImage &image, int maxDimension);

// Whether a custom icon name read from the file may be used as a file name inside the
// Icons folder: a plain name, no separators, not "." or "..". Anything else is ignored,
// so that a crafted file can never point the store at a file outside that folder.
bool isPlainIconFileName(const QString &name);

} // namespace Sidebar
