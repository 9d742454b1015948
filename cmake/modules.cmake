# The module graph: one entry a module. A module may use only the modules it names after
# PUBLIC_DEPS and DEPS, and can only be declared after them, so a dependency cycle cannot
# be written. Third-party libraries a module links are named after PUBLIC_LIBS and LIBS.
# PUBLIC only for what the module's public headers include; the lint test
# lint_module_walls checks every source against this table.
vel_pkg(GIO gio-2.0 gio-unix-2.0)
vel_pkg(AVFORMAT libavformat libavutil)
vel_pkg(EXIF libexif)
vel_pkg(EXIV2 exiv2)
vel_pkg(LIBCRYPTO libcrypto)
vel_pkg(X11 x11)
vel_pkg(CANBERRA libcanberra)
vel_pkg(VTERM vterm)
vel_pkg(QRENCODE libqrencode)
vel_pkg(ICU icu-uc icu-i18n)
vel_pkg(POPPLER poppler-qt6)
vel_pkg(TESSERACT tesseract)
vel_pkg(HEIF libheif)
vel_pkg(ARCHIVE libarchive)
vel_pkg(QPDF libqpdf)

vel_module(platform        DIR src/platform
    PUBLIC_LIBS Qt6::Core Qt6::Gui
    LIBS Qt6::Widgets Qt6::DBus PkgConfig::GIO PkgConfig::X11 PkgConfig::CANBERRA)
vel_module(core            DIR src/core            DEPS platform
    PUBLIC_LIBS Qt6::Core Qt6::Gui
    LIBS Qt6::Concurrent Qt6::Svg PkgConfig::AVFORMAT PkgConfig::EXIF PkgConfig::EXIV2 PkgConfig::ICU
        PkgConfig::ARCHIVE PkgConfig::QPDF PkgConfig::LIBCRYPTO)
# qpdf's headers do not compile with clang 14 against libstdc++ 12 in C++20 (a vector
# of a type still incomplete), so the clang build, which makes only the fuzz targets,
# leaves PDF combining out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/core/src/pdf_combine.cpp
        TARGET_DIRECTORY vel_core PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(vel_core PRIVATE ${CMAKE_SOURCE_DIR}/src/core/clang/pdf_combine_unavailable.cpp)
endif()
# The metadata tests make their HEIC photo with libheif's encoder.
if(TARGET core_tests)
    target_link_libraries(core_tests PRIVATE PkgConfig::HEIF)
endif()
vel_module(app             DIR src/app             PUBLIC_DEPS core DEPS platform)
vel_module(browser         DIR src/browser         PUBLIC_DEPS core DEPS app platform
    LIBS Qt6::Widgets Qt6::Concurrent)
vel_module(terminal        DIR src/terminal        PUBLIC_DEPS core DEPS app platform
    PUBLIC_LIBS Qt6::Core Qt6::Gui Qt6::Widgets
    LIBS PkgConfig::VTERM)
vel_module(sidebar         DIR src/sidebar         PUBLIC_DEPS core app DEPS platform
    PUBLIC_LIBS Qt6::Widgets)
vel_module(tools           DIR src/tools           PUBLIC_DEPS core browser DEPS platform
    LIBS Qt6::Widgets Qt6::Concurrent PkgConfig::ICU PkgConfig::POPPLER PkgConfig::TESSERACT
        PkgConfig::HEIF)
vel_module(remote_protocol DIR src/remote/protocol DEPS core
    PUBLIC_LIBS Qt6::Core Qt6::WebSockets
    LIBS PkgConfig::LIBCRYPTO)
# Sources that cannot share a batch with the others of their module in a unity build.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/remote/protocol/src/remote_outbound.cpp
    TARGET_DIRECTORY vel_remote_protocol PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
vel_module(commands        DIR src/commands        PUBLIC_DEPS core browser
    DEPS platform sidebar tools remote_protocol
    LIBS Qt6::Widgets)
vel_module(palette         DIR src/palette         PUBLIC_DEPS core sidebar
    DEPS app browser terminal tools commands
    PUBLIC_LIBS Qt6::Widgets
    LIBS Qt6::Concurrent)
vel_module(remote_server   DIR src/remote/server   PUBLIC_DEPS core remote_protocol
    DEPS platform terminal sidebar
    PUBLIC_LIBS Qt6::Widgets
    LIBS Qt6::WebSockets Qt6::Concurrent PkgConfig::QRENCODE)
vel_module(window          DIR src/window          PUBLIC_DEPS core app platform
    DEPS browser terminal sidebar tools commands palette remote_protocol remote_server
    PUBLIC_LIBS Qt6::Widgets)

# PDF pages are drawn by a module of their own that core loads when it draws the first
# one: the PDF library and the many libraries it needs then cost a start nothing.
add_library(velmora_pdf MODULE ${CMAKE_SOURCE_DIR}/src/core/pdf/pdf_first_page.cpp)
set_target_properties(velmora_pdf PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(velmora_pdf PRIVATE ${CMAKE_SOURCE_DIR}/src/core/src)
target_link_libraries(velmora_pdf PRIVATE vel_settings Qt6::Gui PkgConfig::POPPLER)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/core/src/thumbnail_maker.cpp TARGET_DIRECTORY vel_core
    PROPERTIES COMPILE_DEFINITIONS VELMORA_PDF_MODULE="$<TARGET_FILE:velmora_pdf>")
add_dependencies(vel_core velmora_pdf)

# The symbol set that core draws in one colour travels inside vel_core under ":/symbols".
file(GLOB vel_symbol_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/symbols/*.svg)
qt_add_resources(vel_core vel_symbols
    PREFIX /symbols
    BASE ${CMAKE_SOURCE_DIR}/resources/icons/symbols
    FILES ${vel_symbol_files})

# The translation tables travel inside vel_core under ":/Localizations", so every
# program that shows text finds them wherever it is started.
file(GLOB vel_translation_tables CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/localizations/*.json)
qt_add_resources(vel_core vel_localizations
    PREFIX /Localizations
    BASE ${CMAKE_SOURCE_DIR}/resources/localizations
    FILES ${vel_translation_tables})
# Development builds also read the tables below the working folder, so an edited table
# shows without a rebuild; release builds never do.
target_compile_definitions(vel_core PRIVATE
    $<$<CONFIG:Debug>:VELMORA_WORKING_FOLDER_TABLES>)
