/*
 * Names every libarchive function the archive code calls in one list that is expanded twice: into
 * the members of Library, and in load() into resolving each of them from the loaded library, so a
 * function is added by adding its name here alone. The list holds what reading needs (the gzip,
 * bzip2, xz and zstd filters; the 7-Zip, tar, zip and raw formats), what writing a zip needs, and
 * what writing entries to disk needs. Callers first ask load(), which builds the table on its
 * first call and returns null when the library or any listed function is missing. Only after that
 * answer is non-null do they reach the same table through library().
 */
#pragma once

#include "platform/loaded_library.h"

#include <archive.h>
#include <archive_entry.h>

namespace Core::Archives {

// The archive functions used, each once here.
#define VEL_ARCHIVE_FUNCTIONS(F)                                                                   \
    F(archive_entry_copy_hardlink)                                                                 \
    F(archive_entry_copy_pathname)                                                                 \
    F(archive_entry_copy_symlink)                                                                  \
    F(archive_entry_filetype)                                                                      \
    F(archive_entry_free)                                                                          \
    F(archive_entry_hardlink)                                                                      \
    F(archive_entry_new)                                                                           \
    F(archive_entry_pathname)                                                                      \
    F(archive_entry_perm)                                                                          \
    F(archive_entry_set_filetype)                                                                  \
    F(archive_entry_set_mtime)                                                                     \
    F(archive_entry_set_perm)                                                                      \
    F(archive_entry_set_size)                                                                      \
    F(archive_entry_size)                                                                          \
    F(archive_entry_size_is_set)                                                                   \
    F(archive_entry_symlink)                                                                       \
    F(archive_errno)                                                                               \
    F(archive_filter_bytes)                                                                        \
    F(archive_format)                                                                              \
    F(archive_error_string)                                                                        \
    F(archive_read_data_block)                                                                     \
    F(archive_read_free)                                                                           \
    F(archive_read_new)                                                                            \
    F(archive_read_next_header)                                                                    \
    F(archive_read_open_fd)                                                                        \
    F(archive_read_support_filter_bzip2)                                                           \
    F(archive_read_support_filter_gzip)                                                            \
    F(archive_read_support_filter_xz)                                                              \
    F(archive_read_support_filter_zstd)                                                            \
    F(archive_read_support_format_7zip)                                                            \
    F(archive_read_support_format_gnutar)                                                          \
    F(archive_read_support_format_raw)                                                             \
    F(archive_read_support_format_tar)                                                             \
    F(archive_read_support_format_zip)                                                             \
    F(archive_read_support_format_zip_seekable)                                                    \
    F(archive_write_close)                                                                         \
    F(archive_write_data)                                                                          \
    F(archive_write_data_block)                                                                    \
    F(archive_write_disk_new)                                                                      \
    F(archive_write_disk_set_options)                                                              \
    F(archive_write_finish_entry)                                                                  \
    F(archive_write_free)                                                                          \
    F(archive_write_header)                                                                        \
    F(archive_write_new)                                                                           \
    F(archive_write_open_fd)                                                                       \
    F(archive_write_set_bytes_in_last_block)                                                       \
    F(archive_write_set_bytes_per_block)                                                           \
    F(archive_write_set_format_zip)

// libarchive, loaded with the first archive made or expanded: linked to the program, it
// and the compression and XML libraries it needs were loaded and relocated at every start.
struct Library
{
    // Each listed name passes through VEL_FUNCTION_MEMBER here and through VEL_RESOLVE_FUNCTIONS
    // in load(). Because both expand the same list, the members and what is resolved always match.
    // archive_write_close also marks a complete load: load() clears it when any name fails to
    // resolve, and returns the table only while it is set.
    VEL_ARCHIVE_FUNCTIONS(VEL_FUNCTION_MEMBER)

    // Null when libarchive or one of the functions is missing.
    static const Library *load();
};

// The loaded library; only called once load() has found it.
inline const Library &library()
{
    // The table lives in a function-local static that is built once, so this call costs only the
    // test of archive_write_close. A failed load is never tried again, so load() keeps returning
    // null and dereferencing it here would be undefined behaviour; that is why library() may only
    // follow a non-null load().
    return *Library::load();
}

} // namespace Core::Archives
