# vel_moc_from_macros(): has moc read Qt's macros from one file rather than Qt's headers
# (cmake/moc_from_macros.sh.in says why) for every target of the build that uses moc.
# Called once all targets are made. Where the compiler cannot write the file, moc runs as
# it is.
function(vel_moc_from_macros)
    set(prelude ${CMAKE_BINARY_DIR}/moc_qt_macros.h)
    set(includes)
    foreach(module IN ITEMS Core Gui Widgets Concurrent DBus Network WebSockets Svg Test)
        get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        list(APPEND includes ${dirs})
    endforeach()
    list(REMOVE_DUPLICATES includes)
    list(TRANSFORM includes PREPEND -I)
    get_target_property(definitions vel_settings INTERFACE_COMPILE_DEFINITIONS)
    list(TRANSFORM definitions PREPEND -D)
    set(source ${CMAKE_BINARY_DIR}/moc_qt_macros.cpp)
    file(WRITE ${source} "")
    foreach(module IN ITEMS QtCore QtGui QtWidgets QtConcurrent QtDBus QtNetwork QtWebSockets QtSvg QtTest)
        file(APPEND ${source} "#include <${module}/${module}>\n")
    endforeach()
    execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -x c++ -dM -E -DQ_MOC_RUN ${definitions}
            ${includes} ${source} -o ${prelude}
        RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
        message(STATUS "moc reads Qt's headers: the compiler could not list their macros")
        return()
    endif()
    get_target_property(moc Qt6::moc LOCATION)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/moc_from_macros.sh.in
        ${CMAKE_BINARY_DIR}/moc_from_macros.sh @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
    set(directories ${CMAKE_SOURCE_DIR})
    while(directories)
        list(POP_FRONT directories directory)
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                set_target_properties(${target} PROPERTIES
                    AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc_from_macros.sh)
            endif()
        endforeach()
        get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
    endwhile()
endfunction()
