# The Debian package (cpack -G DEB in a build configured for the /usr prefix; see
# scripts/package): what cmake --install puts in place, with the dependencies that
# dpkg-shlibdeps reads from the program, its modules and helpers, plus what they load
# or run by name at run time, which no linked library shows.
# Whoever builds the package names themselves as its maintainer ("Name <address>");
# scripts/package asks for it, as no made-up address can answer for the package.
set(VELMORA_PACKAGE_MAINTAINER "" CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELMORA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(VELMORA_PROJECT_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELMORA_PROJECT_URL})
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file manager with a terminal beside the files")
# The summary above is the synopsis; this is the description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora pairs a file browser with a real terminal: a sidebar of places,
tabs that browse folders as icons, a list, columns or a gallery, and a
terminal pane with one login shell per folder, which raises desktop
notifications when a command finishes. It renames in batches, compares
folders, finds duplicates and shows Git status, and a paired phone can
watch and type into its terminals through sealed messages, directly or
through a relay (velmora-relay, with a systemd unit that is not enabled).")
# Loaded or run by name: the Qt picture plugins and Qt's own translated texts; the
# sound, QR, EXIF and archive libraries (GIO and the
# cryptography library are linked by other parts, so dpkg-shlibdeps names them). The
# platform plugins that open a window (X11, offscreen) come with Qt's GUI library
# itself in Debian 12; qt6-qpa-plugins holds only the VNC and TUIO ones.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, qt6-translations-l10n, libcanberra0, libqrencode4, libexif12, libarchive13")
# What optional features use, which the program does without: Git for the
# status of a repository, the sound theme of the notifications, the recognition data
# that renaming from contents reads (Japanese and English), and fonts for the scripts
# that the usual fonts lack, so that the language list names Thai and Hindi in their
# own letters (without them it names them in the interface's language).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "git, sound-theme-freedesktop, tesseract-ocr-eng, tesseract-ocr-jpn, fonts-tlwg-loma-otf, fonts-lohit-deva")
# The relay's unit is registered, stopped and forgotten as Debian's own packages do it
# (deb-systemd-helper), and stays disabled until the administrator enables it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/resources/package/postinst
    ${CMAKE_SOURCE_DIR}/resources/package/prerm
    ${CMAKE_SOURCE_DIR}/resources/package/postrm)
# The Debian changelog and the copyright file go into the package only.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_docs.cmake
    ${CMAKE_SOURCE_DIR}/cmake/package_strip.cmake)
set(VELMORA_PACKAGE_DOCS ${CMAKE_SOURCE_DIR}/resources/package)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Read by package_docs.cmake.
set(CPACK_VELMORA_DOCS ${VELMORA_PACKAGE_DOCS})
set(CPACK_VELMORA_RELEASE_DATE ${VELMORA_RELEASE_DATE})
# Read by package_strip.cmake.
set(CPACK_VELMORA_STRIP ${CMAKE_STRIP})
include(CPack)
