# Checks every source of every module against the module table (cmake -DTABLE=... -P).
#
# - A file may include "<module>/..." only for its own module and the modules it declares
#   (tests: the same; a module's tests use what the module uses).
# - A public header may include another module only when that module is a PUBLIC
#   dependency, and every PUBLIC dependency must be included by some public header: the
#   interface re-exports what its headers need and nothing else.
# - Every declared dependency is included by some file of the module (its tests count): an
#   edge that nothing uses would let the next include cross it unnoticed and tells a reader
#   of the table about a coupling that is not there.
# - Qt Widgets class headers only in modules that link Qt6::Widgets themselves; Qt D-Bus
#   and GIO headers likewise only where Qt6::DBus or PkgConfig::GIO is declared. In public
#   headers the library must be a PUBLIC one.
cmake_minimum_required(VERSION 3.25)
include(${TABLE})

# Class headers of Qt Widgets that are not also Qt Core or Qt Gui headers (Qt 6 keeps a
# few forwarding headers, such as QAction, under both).
function(qt_class_headers out dir)
    file(GLOB paths LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/Q*)
    list(FILTER paths EXCLUDE REGEX "\\.")
    set(${out} ${paths} PARENT_SCOPE)
endfunction()
qt_class_headers(widget_headers ${VEL_WALL_QT_Widgets_DIR})
qt_class_headers(core_headers ${VEL_WALL_QT_Core_DIR})
qt_class_headers(gui_headers ${VEL_WALL_QT_Gui_DIR})
list(REMOVE_ITEM widget_headers ${core_headers} ${gui_headers} QtWidgets QtWidgetsDepends)

set(failures "")
macro(fail message)
    string(APPEND failures "  ${message}\n")
endmacro()

# Which third-party library an include line needs, if it is one of the guarded ones.
function(guarded_library out header)
    set(library "")
    if(header MATCHES "^QtWidgets/" OR header IN_LIST widget_headers)
        set(library Qt6::Widgets)
    elseif(header MATCHES "^(QtDBus/|QDBus)")
        set(library Qt6::DBus)
    elseif(header MATCHES "^(gio|glib|gobject)[-/.]")
        set(library PkgConfig::GIO)
    endif()
    set(${out} "${library}" PARENT_SCOPE)
endfunction()

foreach(module IN LISTS VEL_WALL_MODULES)
    set(dir ${VEL_WALL_${module}_DIR})
    set(public_deps ${VEL_WALL_${module}_PUBLIC_DEPS})
    set(allowed ${module} ${public_deps} ${VEL_WALL_${module}_DEPS})
    set(public_libs ${VEL_WALL_${module}_PUBLIC_LIBS})
    set(libs ${public_libs} ${VEL_WALL_${module}_LIBS})
    set(exported "")
    set(used_modules "")
    file(GLOB_RECURSE files LIST_DIRECTORIES false
        ${dir}/*.cpp ${dir}/*.h)
    foreach(file IN LISTS files)
        file(RELATIVE_PATH shown ${VEL_WALL_SOURCE_DIR} ${file})
        string(FIND "${file}" "${dir}/include/" at)
        set(public FALSE)
        if(at EQUAL 0)
            set(public TRUE)
        endif()
        string(FIND "${file}" "${dir}/tests/" at)
        set(test FALSE)
        if(at EQUAL 0)
            set(test TRUE)
        endif()
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1"
                header "${line}")
            if(header MATCHES "^([a-z_]+)/")
                set(used ${CMAKE_MATCH_1})
                if(NOT used IN_LIST VEL_WALL_MODULES OR used STREQUAL module)
                    # Not a module, or the module's own header.
                elseif(NOT used IN_LIST allowed)
                    fail("${shown}: includes ${header}, but ${module} does not declare ${used}")
                else()
                    list(APPEND used_modules ${used})
                    if(public)
                        list(APPEND exported ${used})
                        if(NOT used IN_LIST public_deps)
                            fail("${shown}: a public header includes ${header}; ${used} must be a PUBLIC dependency of ${module}")
                        endif()
                    endif()
                endif()
            endif()
            if(test)
                continue()
            endif()
            guarded_library(library "${header}")
            if(library AND NOT library IN_LIST libs)
                fail("${shown}: includes <${header}>, but ${module} does not link ${library}")
            elseif(library AND public AND NOT library IN_LIST public_libs)
                fail("${shown}: a public header includes <${header}>; ${library} must be PUBLIC for ${module}")
            endif()
        endforeach()
    endforeach()
    foreach(dep IN LISTS public_deps)
        if(NOT dep IN_LIST exported)
            fail("${module}: ${dep} is a PUBLIC dependency, but no public header of ${module} includes it; make it PRIVATE")
        endif()
    endforeach()
    foreach(dep IN LISTS public_deps VEL_WALL_${module}_DEPS)
        if(NOT dep IN_LIST used_modules)
            fail("${module}: declares ${dep}, but no file of ${module} includes it; remove the edge")
        endif()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "The sources and the module table (cmake/modules.cmake) disagree:\n${failures}")
endif()
list(LENGTH VEL_WALL_MODULES count)
message(STATUS "Module walls hold for ${count} modules")
