# vel_pkg(NAME module...) makes the imported target PkgConfig::NAME once.
function(vel_pkg name)
    if(NOT TARGET PkgConfig::${name})
        pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
    endif()
endfunction()

# vel_module(NAME DIR dir [DEPS modules...] [LIBS targets...])
# One static library vel_<NAME> from the sources of DIR (src/, src/ui/, and for the
# platform layer linux/ and fake/), public headers in DIR/include. Linking a declared
# module makes its headers visible; a module that is not declared stays invisible, so
# a sideways include fails to compile. A module without sources yet is an interface
# target, so the table can name every module from the start.
function(vel_module name)
    cmake_parse_arguments(M "" "DIR" "DEPS;LIBS" ${ARGN})
    set(dir ${CMAKE_SOURCE_DIR}/${M_DIR})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${dir}/src/*.cpp ${dir}/linux/*.cpp ${dir}/fake/*.cpp)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS
        ${dir}/src/*.h ${dir}/linux/*.h ${dir}/fake/*.h ${dir}/include/*.h)
    set(deps)
    foreach(dep IN LISTS M_DEPS)
        list(APPEND deps vel_${dep})
    endforeach()
    if(sources)
        add_library(vel_${name} STATIC ${sources} ${headers})
        target_include_directories(vel_${name} PUBLIC ${dir}/include PRIVATE ${dir}/src ${dir})
        target_link_libraries(vel_${name} PUBLIC vel_settings ${deps} ${M_LIBS})
        # The moc step reruns only when a header it saw last time changed, so a header
        # added since then would never be moc'ed. A new file makes the glob configure
        # again; dropping the step's stamp here makes it look at every header once more.
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/vel_${name}_autogen/timestamp)
    else()
        add_library(vel_${name} INTERFACE ${headers})
        target_include_directories(vel_${name} INTERFACE ${dir}/include)
        target_link_libraries(vel_${name} INTERFACE vel_settings ${deps} ${M_LIBS})
    endif()
    if(VELMORA_BUILD_TESTS)
        vel_add_tests(${name} ${dir}/tests)
    endif()
endfunction()

# vel_add_tests(MODULE DIR): one QtTest executable per test_*.cpp in DIR, labelled
# "widget" when its name starts with test_ui_, "model" otherwise.
function(vel_add_tests module dir)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(base ${src} NAME_WE)
        set(exe ${module}_${base})
        add_executable(${exe} ${src})
        target_include_directories(${exe} PRIVATE ${dir} ${CMAKE_SOURCE_DIR}/${dir})
        target_link_libraries(${exe} PRIVATE vel_${module} vel_testsupport Qt6::Test)
        if(base MATCHES "^test_ui_")
            set(label widget)
        else()
            set(label model)
        endif()
        vel_register_test(${exe} ${label})
    endforeach()
endfunction()

function(vel_register_test exe label)
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES LABELS ${label} TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELMORA_BINARY_DIR=${CMAKE_BINARY_DIR}"
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
