# vel_built_at(OUT target): where the build puts the file of `target`, as a compile
# definition's value for the program that uses it while it runs inside the build folder;
# empty when no path of the build folder may be compiled in (VELMORA_PARTS_FROM_BUILD
# off), so that an installed program holds none and the same sources built in two
# folders give the same files.
function(vel_built_at out target)
    if(VELMORA_PARTS_FROM_BUILD)
        set(${out} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# vel_pkg(NAME module...) makes the imported target PkgConfig::NAME once.
function(vel_pkg name)
    if(NOT TARGET PkgConfig::${name})
        pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
    endif()
endfunction()

# vel_module(NAME DIR dir [MOC_PER_CLASS] [PUBLIC_DEPS modules...] [DEPS modules...]
#            [PUBLIC_LIBS targets...] [LIBS targets...])
# One static library vel_<NAME> from the sources of DIR (src/, and for the platform layer
# linux/ and fake/), public headers in DIR/include/<NAME>. A module sees the headers of
# the modules it declares and of no other. A dependency or library is PUBLIC only when a
# public header of the module includes its headers, so that users of the module see it
# too; everything else is PRIVATE and stays an implementation detail. The lint test
# (vel_add_wall_check) holds the sources to this table. A module without sources yet is
# an interface target, so the table can name every module from the start.
# MOC_PER_CLASS compiles the meta-object code of each header's classes as an object of its
# own rather than all of them in one: a program that uses one class of the library then
# links that class's, not every class's and all that they use (a command-line tool that
# lists a folder would otherwise load the libraries of notifications and thumbnails).
function(vel_module name)
    cmake_parse_arguments(M "MOC_PER_CLASS" "DIR" "PUBLIC_DEPS;DEPS;PUBLIC_LIBS;LIBS" ${ARGN})
    set(dir ${CMAKE_SOURCE_DIR}/${M_DIR})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${dir}/src/*.cpp ${dir}/linux/*.cpp ${dir}/fake/*.cpp)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS
        ${dir}/src/*.h ${dir}/linux/*.h ${dir}/fake/*.h ${dir}/include/*.h)
    list(TRANSFORM M_PUBLIC_DEPS PREPEND vel_ OUTPUT_VARIABLE public_deps)
    list(TRANSFORM M_DEPS PREPEND vel_ OUTPUT_VARIABLE private_deps)
    if(sources AND M_MOC_PER_CLASS)
        set(moc_headers)
        foreach(header IN LISTS headers)
            file(STRINGS ${header} marks REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
            if(marks)
                list(APPEND moc_headers ${header})
            endif()
        endforeach()
        if(moc_headers)
            qt_wrap_cpp(moc_sources ${moc_headers} TARGET vel_${name})
            # Each stays an object of its own in a batched build too, and the batches
            # never include generated code for the moc step to look at again.
            set_source_files_properties(${moc_sources} PROPERTIES
                SKIP_UNITY_BUILD_INCLUSION ON SKIP_AUTOMOC ON)
            list(APPEND sources ${moc_sources})
        endif()
    endif()
    if(sources)
        add_library(vel_${name} STATIC ${sources} ${headers})
        target_include_directories(vel_${name} PUBLIC ${dir}/include PRIVATE ${dir}/src ${dir})
        target_link_libraries(vel_${name}
            PUBLIC vel_settings ${public_deps} ${M_PUBLIC_LIBS}
            PRIVATE ${private_deps} ${M_LIBS})
        if(Qt6::Widgets IN_LIST M_PUBLIC_LIBS OR Qt6::Widgets IN_LIST M_LIBS)
            vel_precompile_headers(vel_${name} WIDGETS)
        else()
            vel_precompile_headers(vel_${name})
        endif()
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

# vel_add_tests(MODULE DIR [extra link targets...]): the module's test_*.cpp files in
# DIR, built into one program (vel_add_test_program), each registered as the test
# <module>_<file name>, labelled "widget" when its name starts with test_ui_, "model"
# otherwise.
function(vel_add_tests module dir)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
    vel_add_test_program(${module} SOURCES ${tests} INCLUDES ${dir}
        LIBS vel_${module} ${ARGN})
endfunction()

# vel_add_test_program(PREFIX SOURCES files... [INCLUDES dirs...] [LIBS targets...]
#                      [LABEL label] [E2E_MATCH regex])
# One program <PREFIX>_tests holding every test file given; each file keeps its own
# main (VEL_TEST_MAIN, renamed through VEL_TEST_ENTRY) and stays a test of its own:
# "<PREFIX>_tests test_x [QtTest arguments]" runs test_x, registered with CTest as
# <PREFIX>_test_x with its own label (LABEL; else "e2e" when the file name matches
# E2E_MATCH, else by name as in vel_add_tests). Many
# small programs that link the same libraries cost a link and a moc step each; one per
# module costs one. For running one test by hand, build/<PREFIX>_test_x is a script that
# runs it, and the build target of that name builds the program.
function(vel_add_test_program prefix)
    cmake_parse_arguments(T "" "LABEL;E2E_MATCH" "SOURCES;INCLUDES;LIBS" ${ARGN})
    if(NOT T_SOURCES)
        return()
    endif()
    list(SORT T_SOURCES)
    set(exe ${prefix}_tests)
    set(declarations "")
    set(table "")
    set(batches "")
    set(batch "")
    set(in_batch 0)
    # Files that cannot share a batch (SKIP_UNITY_BUILD_INCLUSION, set where the module
    # is declared) are compiled on their own; the others are spread evenly over as few
    # batches as VELMORA_TEST_BATCH_SIZE allows.
    set(batched)
    foreach(src IN LISTS T_SOURCES)
        get_source_file_property(alone ${src} SKIP_UNITY_BUILD_INCLUSION)
        if(VELMORA_UNITY_BUILD AND NOT alone)
            list(APPEND batched ${src})
        endif()
    endforeach()
    list(LENGTH batched total)
    if(total GREATER 0)
        math(EXPR count "(${total} + ${VELMORA_TEST_BATCH_SIZE} - 1) / ${VELMORA_TEST_BATCH_SIZE}")
        math(EXPR batch_size "(${total} + ${count} - 1) / ${count}")
    endif()
    set(position 0)
    foreach(src IN LISTS T_SOURCES)
        get_filename_component(base ${src} NAME_WE)
        string(APPEND declarations "int velTest_${base}(int argc, char **argv);\n")
        string(APPEND table "    {\"${base}\", velTest_${base}},\n")
        if(NOT src IN_LIST batched)
            set_source_files_properties(${src} PROPERTIES
                COMPILE_DEFINITIONS VEL_TEST_ENTRY=velTest_${base} HEADER_FILE_ONLY OFF)
            continue()
        endif()
        # A batch includes its test files one after the other and names each one's entry
        # point before it. (CMake's own batches leave out every source with definitions
        # of its own, which each test file needs.) The files stay sources of the program
        # that are not compiled, so that moc still reads them.
        string(APPEND batch
            "#define VEL_TEST_ENTRY velTest_${base}\n#include \"${src}\"\n#undef VEL_TEST_ENTRY\n")
        set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR in_batch "${in_batch} + 1")
        math(EXPR position "${position} + 1")
        if(in_batch EQUAL batch_size OR position EQUAL total)
            list(LENGTH batches number)
            set(file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_batch_${number}.cpp)
            file(CONFIGURE OUTPUT ${file} CONTENT "// Generated by vel_add_test_program.\n${batch}")
            list(APPEND batches ${file})
            set(batch "")
            set(in_batch 0)
        endif()
    endforeach()
    set(main ${CMAKE_CURRENT_BINARY_DIR}/${exe}_main.cpp)
    file(CONFIGURE OUTPUT ${main} CONTENT [=[
// Generated by vel_add_test_program: runs the test named by the first argument.
#include <cstdio>
#include <cstring>
#include <string>

@declarations@
namespace {
struct Entry
{
    const char *name;
    int (*run)(int, char **);
};
const Entry entries[] = {
@table@};
} // namespace

int main(int argc, char **argv)
{
    for (const Entry &entry : entries) {
        if (argc < 2 || std::strcmp(argv[1], entry.name) != 0)
            continue;
        // The test sees its own name as the program's, as when it was a program of its
        // own (the application name follows it).
        std::string self = argv[0];
        const std::size_t slash = self.rfind('/');
        self = self.substr(0, slash == std::string::npos ? 0 : slash + 1) + "@prefix@_" + entry.name;
        argv[1] = self.data();
        return entry.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "usage: %s TEST [QtTest arguments]\ntests:\n", argv[0]);
    for (const Entry &entry : entries)
        std::fprintf(stderr, "  %s\n", entry.name);
    return 2;
}
]=] @ONLY)
    add_executable(${exe} ${T_SOURCES} ${batches} ${main})
    # The batches above are the unity build of test programs.
    set_target_properties(${exe} PROPERTIES UNITY_BUILD OFF QT_TESTCASE_BUILDDIR ${CMAKE_BINARY_DIR})
    target_include_directories(${exe} PRIVATE ${T_INCLUDES})
    target_link_libraries(${exe} PRIVATE ${T_LIBS} vel_testsupport)
    vel_precompile_headers(${exe} TEST)
    if(VELMORA_PRECOMPILED_HEADERS)
        # Loading the header costs more than the table of tests, which needs no Qt, and
        # than moc's collection, empty since each test file includes its own moc output.
        set_source_files_properties(${main} ${CMAKE_CURRENT_BINARY_DIR}/${exe}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    foreach(src IN LISTS T_SOURCES)
        get_filename_component(base ${src} NAME_WE)
        set(name ${prefix}_${base})
        if(T_LABEL)
            set(label ${T_LABEL})
        elseif(T_E2E_MATCH AND base MATCHES "${T_E2E_MATCH}")
            set(label e2e)
        elseif(base MATCHES "^test_ui_")
            set(label widget)
        else()
            set(label model)
        endif()
        add_test(NAME ${name} COMMAND ${exe} ${base})
        vel_set_test_properties(${name} ${label})
        file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}
            CONTENT "#!/bin/sh\nexec \"$<TARGET_FILE:${exe}>\" ${base} \"$@\"\n"
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                             WORLD_READ WORLD_EXECUTE)
        add_custom_target(${name})
        add_dependencies(${name} ${exe})
    endforeach()
endfunction()

function(vel_register_test exe label)
    add_test(NAME ${exe} COMMAND ${exe})
    vel_set_test_properties(${exe} ${label})
endfunction()

function(vel_set_test_properties name label)
    set(environment QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
        VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR} VELMORA_BINARY_DIR=${CMAKE_BINARY_DIR})
    if(VELMORA_SANITIZERS)
        # A fault ends the test; leaks of the libraries we use, not ours, are listed in
        # the suppressions file.
        list(APPEND environment
            ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
            UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
            TSAN_OPTIONS=halt_on_error=1
            LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/leak_suppressions.txt:print_suppressions=0)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 1800
        ENVIRONMENT "${environment}" WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# vel_precompile_headers(TARGET [WIDGETS] [TEST]): the Qt and standard headers nearly
# every source of the target includes, parsed once instead of once per source. Widgets
# and QtTest headers only where the target links them. Targets of a kind share one
# header, built by vel_pch_<kind>; its compiler flags and macros must be those of every
# target using it (vel_settings, and vel_test_settings for tests).
function(vel_precompile_headers target)
    if(NOT VELMORA_PRECOMPILED_HEADERS)
        return()
    endif()
    cmake_parse_arguments(P "WIDGETS;TEST" "" "" ${ARGN})
    set(headers <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
        <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
        <QColor> <QImage>
        <algorithm> <functional> <memory> <optional> <vector>)
    set(libraries vel_settings Qt6::Core Qt6::Gui)
    set(kind core)
    if(P_WIDGETS OR P_TEST)
        list(APPEND headers <QAction> <QApplication> <QLabel> <QMenu> <QPainter> <QWidget>)
        list(APPEND libraries Qt6::Widgets)
        set(kind widgets)
    endif()
    if(P_TEST)
        list(APPEND headers <QSignalSpy> <QTest>)
        set(libraries vel_testsupport)
        set(kind test)
    endif()
    set(provider vel_pch_${kind})
    if(NOT TARGET ${provider})
        set(source ${CMAKE_BINARY_DIR}/${provider}.cpp)
        file(CONFIGURE OUTPUT ${source}
            CONTENT "// Builds the precompiled header that targets of one kind share.\n")
        add_library(${provider} OBJECT ${source})
        set_target_properties(${provider} PROPERTIES AUTOMOC OFF
            QT_TESTCASE_BUILDDIR ${CMAKE_BINARY_DIR})
        target_link_libraries(${provider} PRIVATE ${libraries})
        target_precompile_headers(${provider} PRIVATE ${headers})
        # Clang stamps a header with the time it was made, so that every build would make
        # one of its own and the compiler cache could reuse nothing compiled with it.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            target_compile_options(${provider} PRIVATE -Xclang -fno-pch-timestamp)
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${provider})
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
    # Operating-system calls stay behind the platform layer's interfaces.
    add_test(NAME lint_system_calls
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                -P ${CMAKE_SOURCE_DIR}/cmake/check_system_calls.cmake)
    set_tests_properties(lint_system_calls PROPERTIES LABELS lint)
    # Tests wait for events or move a fake clock; they never sleep.
    add_test(NAME lint_test_waits
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                -P ${CMAKE_SOURCE_DIR}/cmake/check_test_waits.cmake)
    set_tests_properties(lint_test_waits PROPERTIES LABELS lint)
endfunction()
