# Installing (cmake --install, and the Debian package made from it): the program and the
# relay in bin; the program's loaded modules and helper programs in a private folder that
# the program finds from its own location, so the installation works under any prefix
# (/usr, /usr/local, a folder in the home) and never reads the build folder; the desktop
# entry, icons, AppStream data and the D-Bus service of the file-manager interface where
# the desktop looks for them; the relay's systemd unit, not enabled.
#
# The translation tables and the symbols travel inside the program as Qt resources, so
# they need no place of their own.
include(GNUInstallDirs)

set(VELMORA_INSTALL_PRIVATEDIR "${CMAKE_INSTALL_LIBDIR}/velmora" CACHE STRING
    "The folder of the program's loaded modules and helper programs, below the prefix")
# The project has no published address or licence yet: each stays out of the AppStream
# data and the package until it is set here (or with -D when configuring).
set(VELMORA_PROJECT_URL "" CACHE STRING
    "Where the project is published (its AppStream homepage; screenshots below it); empty: none")
# Build folders configured before kept the placeholder address that used to be the default.
if(VELMORA_PROJECT_URL STREQUAL "https://velmora.example.org")
    set_property(CACHE VELMORA_PROJECT_URL PROPERTY VALUE "")
endif()
set(VELMORA_PROJECT_LICENSE "" CACHE STRING
    "The SPDX expression of the project's licence (AppStream project_license); empty: none chosen")
# The date of the version in project().
set(VELMORA_RELEASE_DATE 2026-12-14)

# Absolute forms of the folders (GNUInstallDirs gives them for its own folders).
foreach(dir BINDIR PRIVATEDIR)
    if(dir STREQUAL PRIVATEDIR)
        set(relative ${VELMORA_INSTALL_PRIVATEDIR})
    else()
        set(relative ${CMAKE_INSTALL_${dir}})
    endif()
    if(IS_ABSOLUTE ${relative})
        set(vel_full_${dir} ${relative})
    else()
        set(vel_full_${dir} ${CMAKE_INSTALL_PREFIX}/${relative})
    endif()
endforeach()
file(RELATIVE_PATH vel_private_from_program ${vel_full_BINDIR} ${vel_full_PRIVATEDIR})
if(VELMORA_PARTS_FROM_BUILD)
    set(vel_build_folder ${CMAKE_BINARY_DIR})
else()
    set(vel_build_folder "")
endif()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/core/src/loaded_module.cpp TARGET_DIRECTORY vel_core
    APPEND PROPERTY COMPILE_DEFINITIONS
    VELMORA_PRIVATE_FROM_PROGRAM="${vel_private_from_program}"
    VELMORA_BUILD_FOLDER="${vel_build_folder}")

# Every target of the build, in every folder.
function(vel_all_targets out dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        vel_all_targets(inner ${folder})
        list(APPEND targets ${inner})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# What a user starts goes in bin; every other program or module whose file is named
# velmora-* is a part of the program and goes in the private folder. A helper program
# or module added later is installed by this rule without a line of its own; tests,
# benchmarks and fuzz targets are named otherwise and stay out.
set(vel_user_programs velmora velmora-relay)
vel_all_targets(vel_targets ${CMAKE_SOURCE_DIR})
foreach(target IN LISTS vel_targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|MODULE_LIBRARY)$")
        continue()
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    if(name IN_LIST vel_user_programs)
        install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    elseif(name MATCHES "^velmora-")
        install(TARGETS ${target}
            RUNTIME DESTINATION ${VELMORA_INSTALL_PRIVATEDIR}
            LIBRARY DESTINATION ${VELMORA_INSTALL_PRIVATEDIR})
    endif()
endforeach()

# The desktop runs the program by name when it is on the usual path, else by its path
# (quoted as desktop entries quote).
if(vel_full_BINDIR MATCHES "^/usr(/local)?/bin$")
    set(EXEC velmora)
else()
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" EXEC "${vel_full_BINDIR}/velmora")
    string(REPLACE "\\" "\\\\" EXEC "\"${EXEC}\"")
    string(REPLACE "%" "%%" EXEC "${EXEC}")
endif()
set(ICON velmora)
set(VELMORA_PROGRAM ${vel_full_BINDIR}/velmora)
set(VELMORA_RELAY_PROGRAM ${vel_full_BINDIR}/velmora-relay)
# The AppStream elements that name the project's address and licence, or nothing while
# they are not set: a placeholder would send software centres to a page that never loads.
function(vel_xml_text out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
set(VELMORA_METAINFO_ADDRESSES "")
if(VELMORA_PROJECT_URL)
    string(REGEX REPLACE "/+$" "" vel_url "${VELMORA_PROJECT_URL}")
    vel_xml_text(vel_url "${vel_url}")
    string(CONCAT VELMORA_METAINFO_ADDRESSES
        "  <url type=\"homepage\">${vel_url}</url>\n"
        "  <screenshots>\n"
        "    <screenshot type=\"default\">\n"
        "      <caption>A folder in the list view with the terminal pane beside it</caption>\n"
        "      <image>${vel_url}/screenshots/velmora-main.png</image>\n"
        "    </screenshot>\n"
        "  </screenshots>\n")
endif()
set(VELMORA_METAINFO_LICENSE "")
if(VELMORA_PROJECT_LICENSE)
    vel_xml_text(vel_license "${VELMORA_PROJECT_LICENSE}")
    set(VELMORA_METAINFO_LICENSE "  <project_license>${vel_license}</project_license>\n")
endif()
set(vel_desktop_dir ${CMAKE_SOURCE_DIR}/resources/desktop)
set(vel_staged ${CMAKE_BINARY_DIR}/install)
configure_file(${vel_desktop_dir}/velmora.desktop.in ${vel_staged}/velmora.desktop @ONLY)
configure_file(${vel_desktop_dir}/com.tessaline.Velmora.metainfo.xml.in
    ${vel_staged}/com.tessaline.Velmora.metainfo.xml @ONLY)
configure_file(${vel_desktop_dir}/com.tessaline.Velmora.FileManager1.service.in
    ${vel_staged}/com.tessaline.Velmora.FileManager1.service @ONLY)

install(FILES ${vel_staged}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${vel_staged}/com.tessaline.Velmora.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Named after the program, not after the interface: the desktop's own file manager may
# install a service file for the same name, which this one must never replace.
install(FILES ${vel_staged}/com.tessaline.Velmora.FileManager1.service
    DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
set(vel_icons ${CMAKE_SOURCE_DIR}/resources/icons/app)
foreach(size 16 22 24 32 48 64 128 256 512)
    install(FILES ${vel_icons}/velmora-${size}.png RENAME velmora.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${vel_icons}/velmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The relay's unit goes where systemd reads it, or nowhere. A system unit for the system's
# prefixes: /lib/systemd/system for a package (Debian 12 has not merged /lib into /usr)
# and /usr/local/lib/systemd/system. A user unit for the prefix ~/.local, whose
# share/systemd/user is the user's own unit folder: a user's service manager cannot run
# the system unit (a user of its own for each run, multi-user.target). No unit for other
# prefixes, where no service manager would look for one.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
    set(vel_unit_default system)
elseif(DEFINED ENV{HOME} AND CMAKE_INSTALL_PREFIX STREQUAL "$ENV{HOME}/.local")
    set(vel_unit_default user)
else()
    set(vel_unit_default none)
endif()
set(VELMORA_RELAY_UNIT ${vel_unit_default} CACHE STRING
    "The relay's systemd unit: system, user (a unit of the user's service manager) or none")
set_property(CACHE VELMORA_RELAY_UNIT PROPERTY STRINGS system user none)
if(VELMORA_RELAY_UNIT STREQUAL "system")
    configure_file(${CMAKE_SOURCE_DIR}/resources/relay/velmora-relay.service.in
        ${vel_staged}/velmora-relay.service @ONLY)
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(vel_unit_dir /lib/systemd/system)
        set(vel_relay_unit_path ${vel_unit_dir}/velmora-relay.service)
    else()
        set(vel_unit_dir lib/systemd/system)
        set(vel_relay_unit_path ${CMAKE_INSTALL_PREFIX}/${vel_unit_dir}/velmora-relay.service)
    endif()
    install(FILES ${vel_staged}/velmora-relay.service DESTINATION ${vel_unit_dir})
elseif(VELMORA_RELAY_UNIT STREQUAL "user")
    configure_file(${CMAKE_SOURCE_DIR}/resources/relay/velmora-relay.user.service.in
        ${vel_staged}/velmora-relay.service @ONLY)
    install(FILES ${vel_staged}/velmora-relay.service
        DESTINATION ${CMAKE_INSTALL_DATADIR}/systemd/user)
    set(vel_relay_unit_path ~/.local/share/systemd/user/velmora-relay.service)
elseif(NOT VELMORA_RELAY_UNIT STREQUAL "none")
    message(FATAL_ERROR "VELMORA_RELAY_UNIT is system, user or none, not ${VELMORA_RELAY_UNIT}")
endif()

# The manual pages, compressed without a time stamp as Debian keeps them; the relay's
# names the unit installed beside it, if any.
set(vel_man ${CMAKE_SOURCE_DIR}/resources/man)
set(VELMORA_MANUAL_PRIVATEDIR ${vel_full_PRIVATEDIR})
set(VELMORA_MANUAL_RELAY_FILES "")
if(NOT VELMORA_RELAY_UNIT STREQUAL "none")
    file(READ ${vel_man}/relay_files/${VELMORA_RELAY_UNIT}.in vel_relay_files)
    string(CONFIGURE "${vel_relay_files}" VELMORA_MANUAL_RELAY_FILES @ONLY)
endif()
set(vel_manual_pages)
foreach(page velmora.1 velmora-relay.1)
    configure_file(${vel_man}/${page}.in ${vel_staged}/${page} @ONLY)
    add_custom_command(OUTPUT ${vel_staged}/${page}.gz
        COMMAND gzip -9nf ${vel_staged}/${page} -c > ${vel_staged}/${page}.gz
        DEPENDS ${vel_staged}/${page})
    list(APPEND vel_manual_pages ${vel_staged}/${page}.gz)
endforeach()
add_custom_target(vel_manual_pages ALL DEPENDS ${vel_manual_pages})
install(FILES ${vel_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
