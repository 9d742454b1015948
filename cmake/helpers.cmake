# vel_pkg(NAME module...) makes the imported target PkgConfig::NAME once.
function(vel_pkg name)
    if(NOT TARGET PkgConfig::${name})
        pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
    endif()
endfunction()

# vel_module(NAME DIR dir [PUBLIC_DEPS modules...] [DEPS modules...]
#            [PUBLIC_LIBS targets...] [LIBS targets...])
# One static library vel_<NAME> from the sources of DIR (src/, and for the platform layer
# linux/ and fake/), public headers in DIR/include/<NAME>. A module sees the headers of
# the modules it declares and of no other. A dependency or library is PUBLIC only when a
# public header of the module includes its headers, so that users of the module see it
# too; everything else is PRIVATE and stays an implementation detail. The lint test
# (vel_add_wall_check) holds the sources to this table. A module without sources yet is
# an interface target, so the table can name every module from the start.
function(vel_module name)
    cmake_parse_arguments(M "" "DIR" "PUBLIC_DEPS;DEPS;PUBLIC_LIBS;LIBS" ${ARGN})
    set(dir ${CMAKE_SOURCE_DIR}/${M_DIR})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${dir}/src/*.cpp ${dir}/linux/*.cpp ${dir}/fake/*.cpp)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS
        ${dir}/src/*.h ${dir}/linux/*.h ${dir}/fake/*.h ${dir}/include/*.h)
    list(TRANSFORM M_PUBLIC_DEPS PREPEND vel_ OUTPUT_VARIABLE public_deps)
    list(TRANSFORM M_DEPS PREPEND vel_ OUTPUT_VARIABLE private_deps)
    if(sources)
        add_library(vel_${name} STATIC ${sources} ${headers})
        target_include_directories(vel_${name} PUBLIC ${dir}/include PRIVATE ${dir}/src ${dir})
        target_link_libraries(vel_${name}
            PUBLIC vel_settings ${public_deps} ${M_PUBLIC_LIBS}
            PRIVATE ${private_deps} ${M_LIBS})
        # The moc step reruns only when a header it saw last time changed, so a header
        # added since then would never be moc'ed. A new file makes the glob configure
        # again; dropping the step's stamp here makes it look at every header once more.
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/vel_${name}_autogen/timestamp)
    else()
        add_library(vel_${name} INTERFACE ${headers})
        target_include_directories(vel_${name} INTERFACE ${dir}/include)
        target_link_libraries(vel_${name} INTERFACE vel_settings
            ${public_deps} ${private_deps} ${M_PUBLIC_LIBS} ${M_LIBS})
    endif()
    vel_declare_walls(${name} DIR ${M_DIR}
        PUBLIC_DEPS ${M_PUBLIC_DEPS} DEPS ${M_DEPS} PUBLIC_LIBS ${M_PUBLIC_LIBS} LIBS ${M_LIBS})
    if(VELMORA_BUILD_TESTS)
        # A module's tests may use what the module itself may use.
        vel_add_tests(${name} ${dir}/tests ${private_deps} ${M_LIBS})
    endif()
endfunction()

# vel_add_tests(MODULE DIR [extra link targets...]): one QtTest executable per test_*.cpp
# in DIR, labelled "widget" when its name starts with test_ui_, "model" otherwise.
function(vel_add_tests module dir)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(base ${src} NAME_WE)
        set(exe ${module}_${base})
        add_executable(${exe} ${src})
        target_include_directories(${exe} PRIVATE ${dir})
        target_link_libraries(${exe} PRIVATE vel_${module} ${ARGN} vel_testsupport Qt6::Test)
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

# vel_declare_walls(NAME DIR dir [PUBLIC_DEPS ...] [DEPS ...] [PUBLIC_LIBS ...] [LIBS ...])
# Records what a module declares, for the lint test. vel_module calls it; a library built
# outside vel_module (the relay) calls it itself.
function(vel_declare_walls name)
    cmake_parse_arguments(M "" "DIR" "PUBLIC_DEPS;DEPS;PUBLIC_LIBS;LIBS" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY VEL_WALL_MODULES ${name})
    set_property(GLOBAL PROPERTY VEL_WALL_${name}_DIR ${CMAKE_SOURCE_DIR}/${M_DIR})
    foreach(part PUBLIC_DEPS DEPS PUBLIC_LIBS LIBS)
        set_property(GLOBAL PROPERTY VEL_WALL_${name}_${part} ${M_${part}})
    endforeach()
endfunction()

# vel_add_wall_check(): after every module is declared, writes the table to the build
# folder and registers the "lint" test that checks every source's includes against it.
function(vel_add_wall_check)
    get_property(modules GLOBAL PROPERTY VEL_WALL_MODULES)
    set(table "set(VEL_WALL_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")\n")
    string(APPEND table "set(VEL_WALL_MODULES \"${modules}\")\n")
    foreach(name IN LISTS modules)
        foreach(part DIR PUBLIC_DEPS DEPS PUBLIC_LIBS LIBS)
            get_property(value GLOBAL PROPERTY VEL_WALL_${name}_${part})
            string(APPEND table "set(VEL_WALL_${name}_${part} \"${value}\")\n")
        endforeach()
    endforeach()
    foreach(qt Core Gui Widgets)
        get_target_property(includes Qt6::${qt} INTERFACE_INCLUDE_DIRECTORIES)
        list(FILTER includes INCLUDE REGEX "/Qt${qt}$")
        string(APPEND table "set(VEL_WALL_QT_${qt}_DIR \"${includes}\")\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/module_walls.cmake "${table}")
    add_test(NAME lint_module_walls
        COMMAND ${CMAKE_COMMAND} -DTABLE=${CMAKE_BINARY_DIR}/module_walls.cmake
                -P ${CMAKE_SOURCE_DIR}/cmake/check_module_walls.cmake)
    set_tests_properties(lint_module_walls PROPERTIES LABELS lint)
    # The list of texts to translate follows the code: a text added without it would
    # never reach the translators.
    add_test(NAME lint_texts_collected
        COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/collect-texts --check
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(lint_texts_collected PROPERTIES LABELS lint)
endfunction()
