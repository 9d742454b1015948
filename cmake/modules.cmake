# The module graph: one entry a module. A module may use only the modules it names after
# PUBLIC_DEPS and DEPS, and can only be declared after them, so a dependency cycle cannot
# be written. Third-party libraries a module links are named after PUBLIC_LIBS and LIBS.
# PUBLIC only for what the module's public headers include; the lint test
# lint_module_walls checks every source against this table, both ways: an include the
# table does not allow fails, and so does an edge that no source of the module uses.
vel_pkg(GIO gio-2.0 gio-unix-2.0)
vel_pkg(AVFORMAT libavformat libavutil)
vel_pkg(EXIF libexif)
vel_pkg(EXIV2 exiv2)
vel_pkg(LIBCRYPTO libcrypto)
vel_pkg(X11 x11)
vel_pkg(ICU icu-uc icu-i18n)
vel_pkg(POPPLER poppler-qt6)
vel_pkg(TESSERACT tesseract)
vel_pkg(HEIF libheif)
vel_pkg(ARCHIVE libarchive)
vel_pkg(QPDF libqpdf)
vel_pkg(ZLIB zlib)

# Test files that cannot share a batch with the other test files of their module in a
# unity build: each keeps in its private part a name that another test file also uses.
foreach(source IN ITEMS
        core/tests/test_file_ops_names.cpp
        core/tests/test_file_ops_safety.cpp
        core/tests/test_partial_items.cpp
        browser/tests/test_ui_list_badges.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/${source}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()

vel_module(platform        DIR src/platform MOC_PER_CLASS
    PUBLIC_LIBS Qt6::Core Qt6::Gui
    LIBS Qt6::Widgets Qt6::DBus PkgConfig::GIO PkgConfig::X11)
# Core loads libexif, libarchive and libcrypto itself on first use; they are named here
# for their headers (and the tests), and the program's --as-needed leaves them out.
# zlib reads the compressed text of PNG files with a bound; the toolkit loads it at
# every start anyway. Platform is public because core's result type is the platform's.
vel_module(core            DIR src/core MOC_PER_CLASS PUBLIC_DEPS platform
    PUBLIC_LIBS Qt6::Core Qt6::Gui
    LIBS Qt6::Concurrent Qt6::Svg PkgConfig::EXIF PkgConfig::ICU
        PkgConfig::ARCHIVE PkgConfig::LIBCRYPTO PkgConfig::ZLIB)
# The metadata tests make their HEIC photo with libheif's encoder.
if(TARGET core_tests)
    target_link_libraries(core_tests PRIVATE PkgConfig::HEIF)
endif()
vel_module(app             DIR src/app             PUBLIC_DEPS core DEPS platform)
vel_module(browser         DIR src/browser         PUBLIC_DEPS core app DEPS platform
    LIBS Qt6::Widgets Qt6::Concurrent)
vel_module(terminal        DIR src/terminal        PUBLIC_DEPS core DEPS app platform
    PUBLIC_LIBS Qt6::Core Qt6::Gui Qt6::Widgets)
vel_module(sidebar         DIR src/sidebar         PUBLIC_DEPS core app DEPS platform
    PUBLIC_LIBS Qt6::Widgets)
vel_module(tools           DIR src/tools           PUBLIC_DEPS core browser DEPS platform
    LIBS Qt6::Widgets Qt6::Concurrent PkgConfig::ICU)
vel_module(remote_protocol DIR src/remote/protocol DEPS core
    PUBLIC_LIBS Qt6::Core Qt6::WebSockets
    LIBS PkgConfig::LIBCRYPTO)
# Sources that cannot share a batch with the others of their module in a unity build.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/remote/protocol/src/remote_outbound.cpp
    TARGET_DIRECTORY vel_remote_protocol PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
vel_module(commands        DIR src/commands        PUBLIC_DEPS core browser DEPS platform
    LIBS Qt6::Widgets)
vel_module(palette         DIR src/palette         PUBLIC_DEPS core sidebar
    PUBLIC_LIBS Qt6::Widgets
    LIBS Qt6::Concurrent)
vel_module(remote_server   DIR src/remote/server   PUBLIC_DEPS core remote_protocol
    DEPS platform terminal sidebar
    PUBLIC_LIBS Qt6::Widgets
    LIBS Qt6::WebSockets Qt6::Concurrent)
vel_module(window          DIR src/window          PUBLIC_DEPS core app platform
    DEPS browser terminal sidebar tools commands palette remote_server
    PUBLIC_LIBS Qt6::Widgets)

# Sources that cannot share a batch with the others of their library in a unity build
# (VELMORA_UNITY_BUILD): each keeps in its private part a name that another source of
# the library, or a header it includes, also uses.
foreach(source IN ITEMS
        platform/linux/ibus_input_sources.cpp
        platform/linux/pseudo_terminal.cpp
        core/src/archive_expand.cpp
        core/src/folder_listing.cpp
        core/src/folder_size.cpp
        browser/src/item_menu.cpp
        browser/src/ui/info_panel.cpp
        terminal/src/screen_text.cpp
        terminal/src/sequence_scanner.cpp
        sidebar/src/sidebar_list_rules.cpp
        sidebar/src/ui/sidebar_view.cpp
        sidebar/src/ui/sidebar_view_sections.cpp
        sidebar/src/ui/standard_dialogs.cpp
        tools/src/diff_folders.cpp
        tools/src/ui/content_rename_row.cpp
        tools/src/ui/content_rename_sheet.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/${source}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()

# vel_loaded_module(TARGET FILE file USER library SOURCES ... LIBS ... DEFINE name IN sources):
# a part that needs large libraries, built as a module of its own that USER loads on first
# use (core/loaded_module.h): those libraries and the many they need then cost a start
# nothing. The sources named after IN learn where the build put it from DEFINE.
function(vel_loaded_module target)
    cmake_parse_arguments(L "" "FILE;USER;DEFINE" "SOURCES;INCLUDES;LIBS;IN" ${ARGN})
    add_library(${target} MODULE ${L_SOURCES})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${L_FILE}
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} AUTOMOC OFF)
    target_include_directories(${target} PRIVATE ${L_INCLUDES})
    target_link_libraries(${target} PRIVATE vel_settings ${L_LIBS})
    vel_built_at(built_at ${target})
    foreach(source IN LISTS L_IN)
        set_property(SOURCE ${source} TARGET_DIRECTORY ${L_USER} APPEND PROPERTY
            COMPILE_DEFINITIONS ${L_DEFINE}="${built_at}")
    endforeach()
    add_dependencies(${L_USER} ${target})
endfunction()

vel_loaded_module(velmora_pdf FILE velmora-pdf USER vel_core
    SOURCES ${CMAKE_SOURCE_DIR}/src/core/pdf/pdf_first_page.cpp
    INCLUDES ${CMAKE_SOURCE_DIR}/src/core/src
    LIBS Qt6::Gui PkgConfig::POPPLER
    DEFINE VELMORA_PDF_MODULE IN ${CMAKE_SOURCE_DIR}/src/core/src/thumbnail_maker.cpp)
vel_loaded_module(velmora_media FILE velmora-media USER vel_core
    SOURCES ${CMAKE_SOURCE_DIR}/src/core/media/media_duration_probe.cpp
    INCLUDES ${CMAKE_SOURCE_DIR}/src/core/src
    LIBS PkgConfig::AVFORMAT
    DEFINE VELMORA_MEDIA_MODULE IN ${CMAKE_SOURCE_DIR}/src/core/src/media_duration.cpp)
vel_loaded_module(velmora_exif FILE velmora-exif USER vel_core
    SOURCES ${CMAKE_SOURCE_DIR}/src/core/exif/exif_container_reader.cpp
    INCLUDES ${CMAKE_SOURCE_DIR}/src/core/src ${CMAKE_SOURCE_DIR}/src/core/include
    LIBS Qt6::Core PkgConfig::EXIV2
    DEFINE VELMORA_EXIF_MODULE IN ${CMAKE_SOURCE_DIR}/src/core/src/exif_container.cpp)
vel_loaded_module(velmora_combine FILE velmora-combine USER vel_core
    SOURCES ${CMAKE_SOURCE_DIR}/src/core/combine/pdf_combine_document.cpp
    INCLUDES ${CMAKE_SOURCE_DIR}/src/core/src
    LIBS PkgConfig::QPDF
    DEFINE VELMORA_COMBINE_MODULE IN ${CMAKE_SOURCE_DIR}/src/core/src/pdf_combine.cpp)
# qpdf's headers do not compile with clang 14 against libstdc++ 12 in C++20 (a vector of
# a type still incomplete); the source that includes them needs nothing newer than C++17.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/core/combine/pdf_combine_document.cpp
        TARGET_DIRECTORY velmora_combine APPEND PROPERTY COMPILE_OPTIONS -std=c++17)
endif()
# The tests read the combined PDFs and make HEIC pictures of their own.
if(TARGET core_tests)
    target_link_libraries(core_tests PRIVATE PkgConfig::POPPLER)
endif()
if(TARGET tools_tests)
    target_link_libraries(tools_tests PRIVATE PkgConfig::HEIF)
endif()

# The symbol set that core draws in one colour travels inside vel_core under ":/symbols".
file(GLOB vel_symbol_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/symbols/*.svg)
qt_add_resources(vel_core vel_symbols
    PREFIX /symbols
    BASE ${CMAKE_SOURCE_DIR}/resources/icons/symbols
    FILES ${vel_symbol_files})

# The version names the folder where thumbnails that could not be made are recorded, and
# --version prints it.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/core/src/shared_thumbnails.cpp TARGET_DIRECTORY vel_core
    APPEND PROPERTY COMPILE_DEFINITIONS VELMORA_VERSION="${PROJECT_VERSION}")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/src/command_line.cpp TARGET_DIRECTORY vel_app
    APPEND PROPERTY COMPILE_DEFINITIONS VELMORA_VERSION="${PROJECT_VERSION}")

# The translation tables travel inside vel_core under ":/Localizations", so every
# program that shows text finds them wherever it is started.
file(GLOB vel_translation_tables CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/localizations/*.json)
# The glossary, its words' inflected forms and the collected pairs of English and
# Japanese texts serve the checks only; they are not tables the program reads.
list(FILTER vel_translation_tables EXCLUDE REGEX "/_(glossary|inflections|pairs)\\.json$")
qt_add_resources(vel_core vel_localizations
    PREFIX /Localizations
    BASE ${CMAKE_SOURCE_DIR}/resources/localizations
    FILES ${vel_translation_tables})
# Development builds also read the tables below the working folder, so an edited table
# shows without a rebuild; release builds never do.
target_compile_definitions(vel_core PRIVATE
    $<$<CONFIG:Debug>:VELMORA_WORKING_FOLDER_TABLES>)

# The remote-access server's network part (the server itself, its local-network and relay
# links, the sealing, its settings page) is a module of its own, loaded when remote access
# is first needed: Qt's network stack, the cryptography library and the many they pull in
# then cost a start with remote access off nothing. What the windows report to (the
# terminals' server, the file provider) stays in the program, which lends the module what
# it uses of the program's code (vel_link_remote_access).
set(vel_remote_server_dir ${CMAKE_SOURCE_DIR}/src/remote/server)
set(vel_remote_protocol_dir ${CMAKE_SOURCE_DIR}/src/remote/protocol)
set(vel_remote_module_sources)
foreach(name IN ITEMS local_address qr_image relay_backoff relay_heartbeat remote_access_module
        remote_access_server remote_hub remote_identity_secrets remote_lan_server
        remote_relay_link remote_settings_content replay_memory_file ui/remote_settings_tab)
    list(APPEND vel_remote_module_sources ${vel_remote_server_dir}/src/${name}.cpp)
    if(EXISTS ${vel_remote_server_dir}/include/remote_server/${name}.h)
        list(APPEND vel_remote_module_sources ${vel_remote_server_dir}/include/remote_server/${name}.h)
    endif()
endforeach()
# The protocol but for the companion's side.
file(GLOB vel_remote_protocol_sources CONFIGURE_DEPENDS ${vel_remote_protocol_dir}/src/*.cpp)
list(FILTER vel_remote_protocol_sources EXCLUDE REGEX "/remote_client[.]cpp$")
add_library(velmora_remote MODULE ${vel_remote_module_sources} ${vel_remote_protocol_sources}
    ${vel_remote_protocol_dir}/include/remote_protocol/remote_socket_reader.h)
set_target_properties(velmora_remote PROPERTIES PREFIX "" OUTPUT_NAME velmora-remote
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} AUTOMOC ON)
vel_precompile_headers(velmora_remote WIDGETS)
target_include_directories(velmora_remote PRIVATE
    ${vel_remote_server_dir}/src ${vel_remote_protocol_dir}/src
    $<TARGET_PROPERTY:vel_remote_server,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:vel_platform,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(velmora_remote PRIVATE vel_settings
    Qt6::Widgets Qt6::WebSockets Qt6::Concurrent PkgConfig::LIBCRYPTO)
# What the program keeps of the remote server and the protocol is compiled on its own in a
# unity build: a batch that held it with the network or sealing code would bring that
# code, and its libraries, back into the program.
foreach(source IN ITEMS
        server/src/deferred_remote_server.cpp server/src/remote_file_provider.cpp
        server/src/remote_identity.cpp server/src/remote_preview.cpp
        server/src/remote_server.cpp server/src/remote_terminal_sources.cpp
        server/src/remote_thumbnail.cpp server/src/terminal_events.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/remote/${source}
        TARGET_DIRECTORY vel_remote_server PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
vel_built_at(vel_remote_built_at velmora_remote)
set_property(SOURCE ${vel_remote_server_dir}/src/deferred_remote_server.cpp
    TARGET_DIRECTORY vel_remote_server APPEND PROPERTY
    COMPILE_DEFINITIONS VELMORA_REMOTE_MODULE="${vel_remote_built_at}")
# What the module uses of the program's code: its undefined symbols that no library it
# links versions (the program's own are unversioned), written as a linker script that
# makes the program keep them and a list that exports them.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/velmora-remote.extern.ld
        ${CMAKE_BINARY_DIR}/velmora-remote.exports
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:velmora_remote>
        -DOUTPUT=${CMAKE_BINARY_DIR}/velmora-remote
        -P ${CMAKE_SOURCE_DIR}/cmake/module_exports.cmake
    DEPENDS velmora_remote ${CMAKE_SOURCE_DIR}/cmake/module_exports.cmake VERBATIM)
add_custom_target(velmora_remote_exports
    DEPENDS ${CMAKE_BINARY_DIR}/velmora-remote.extern.ld ${CMAKE_BINARY_DIR}/velmora-remote.exports)

# vel_link_remote_access(TARGET): a program that may load the remote-access module keeps
# and exports what the module uses of it, and needs only the libraries its own code uses
# (not those its static parts name for the module's sake).
function(vel_link_remote_access target)
    add_dependencies(${target} velmora_remote_exports)
    target_link_options(${target} PRIVATE LINKER:--as-needed
        LINKER:--dynamic-list=${CMAKE_BINARY_DIR}/velmora-remote.exports
        ${CMAKE_BINARY_DIR}/velmora-remote.extern.ld)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        ${CMAKE_BINARY_DIR}/velmora-remote.extern.ld ${CMAKE_BINARY_DIR}/velmora-remote.exports)
endfunction()
# The window's tests start the application, which loads the module as the program does.
if(TARGET window_tests)
    vel_link_remote_access(window_tests)
endif()
