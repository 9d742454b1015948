#pragma once

// GIO and the GObject library under it are loaded on first use rather than linked: with
// the five libraries they need they cost every start a few milliseconds of loading and
// relocating before main. Their headers still give the types and constants; every call
// goes through the table below, so a direct call would link them again (the program's
// startup library check says so).

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/loaded_library.h"

#include <QString>

#include <optional>

namespace Platform {

#define VEL_GIO_FUNCTIONS(X)                                                                       \
    X(g_object_unref)                                                                              \
    X(g_signal_connect_data)                                                                       \
    X(g_signal_handlers_disconnect_matched)                                                        \
    X(g_type_check_instance_is_a)                                                                  \
    X(g_volume_monitor_get)                                                                        \
    X(g_volume_monitor_get_mounts)                                                                 \
    X(g_mount_get_name)                                                                            \
    X(g_mount_is_shadowed)                                                                         \
    X(g_mount_get_volume)                                                                          \
    X(g_mount_get_root)                                                                            \
    X(g_mount_get_drive)                                                                           \
    X(g_mount_can_eject)                                                                           \
    X(g_mount_can_unmount)                                                                         \
    X(g_mount_eject_with_operation)                                                                \
    X(g_mount_eject_with_operation_finish)                                                         \
    X(g_mount_unmount_with_operation)                                                              \
    X(g_mount_unmount_with_operation_finish)                                                       \
    X(g_drive_is_removable)                                                                        \
    X(g_drive_is_media_removable)                                                                  \
    X(g_file_new_for_path)                                                                         \
    X(g_file_get_uri)                                                                              \
    X(g_file_get_path)                                                                             \
    X(g_file_equal)                                                                                \
    X(g_file_find_enclosing_mount)                                                                 \
    X(g_themed_icon_get_type)                                                                      \
    X(g_themed_icon_get_names)                                                                     \
    X(g_file_icon_get_type)                                                                        \
    X(g_file_icon_get_file)                                                                        \
    X(g_content_type_guess)                                                                        \
    X(g_content_type_get_mime_type)                                                                \
    X(g_app_info_get_id)                                                                           \
    X(g_app_info_get_display_name)                                                                 \
    X(g_app_info_get_executable)                                                                   \
    X(g_app_info_get_icon)                                                                         \
    X(g_app_info_should_show)                                                                      \
    X(g_app_info_get_all)                                                                          \
    X(g_app_info_get_all_for_type)                                                                 \
    X(g_app_info_get_default_for_type)                                                             \
    X(g_app_info_get_default_for_uri_scheme)                                                       \
    X(g_app_info_set_as_default_for_type)                                                          \
    X(g_app_info_launch)                                                                           \
    X(g_app_info_launch_default_for_uri)                                                           \
    X(g_desktop_app_info_get_type)                                                                 \
    X(g_desktop_app_info_new)                                                                      \
    X(g_desktop_app_info_get_filename)                                                             \
    X(g_settings_schema_source_get_default)                                                        \
    X(g_settings_schema_source_lookup)                                                             \
    X(g_settings_schema_has_key)                                                                   \
    X(g_settings_schema_unref)                                                                     \
    X(g_settings_new_full)                                                                         \
    X(g_settings_get_strv)

// The functions of GIO the platform layer calls, named as GIO names them.
struct GioFunctions
{
    VEL_GIO_FUNCTIONS(VEL_FUNCTION_MEMBER)

    // Whether `instance` is a GObject of `type` (what GIO's G_IS_... macros ask).
    bool isA(gpointer instance, GType type) const
    {
        return instance &&
               g_type_check_instance_is_a(static_cast<GTypeInstance *>(instance), type) != FALSE;
    }
};

// GIO, loaded by the first call from any thread; null when the library or one of the
// functions is missing, and the callers then do without (no volumes, no applications).
const GioFunctions *gio();
// The functions from the library of that name, loaded now; none when it or one of the
// functions is missing.
std::optional<GioFunctions> loadGio(const QString &libraryName);

} // namespace Platform
