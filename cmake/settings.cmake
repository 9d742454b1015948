# Build settings shared by every target of the project.
add_library(vel_settings INTERFACE)
target_compile_features(vel_settings INTERFACE cxx_std_20)
target_compile_options(vel_settings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
# Everything links threads; GIO's users get -pthread from it, and every target takes it
# so that all can share one precompiled header (it defines a macro the header sees).
target_compile_options(vel_settings INTERFACE -pthread)
if(VELMORA_WERROR)
    target_compile_options(vel_settings INTERFACE -Werror)
endif()
# Qt turns its assertions off in every build type but Debug (QT_NO_DEBUG comes with
# Qt6::Core), and CMake's release flags turn off the standard ones (NDEBUG). The tests
# should run with both on, at full optimisation: options come after definitions on the
# compiler's command line, so these undo both for our targets alone.
if(VELMORA_ASSERTIONS)
    target_compile_options(vel_settings INTERFACE -UNDEBUG -UQT_NO_DEBUG)
endif()
# A sanitizer build stops at the first fault it finds, undefined behaviour included.
if(VELMORA_SANITIZERS)
    list(JOIN VELMORA_SANITIZERS "," sanitizers)
    target_compile_options(vel_settings INTERFACE -fsanitize=${sanitizers}
        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(vel_settings INTERFACE -fsanitize=${sanitizers})
endif()
# The linker of every program and module: lld links the many test programs, benchmarks
# and sanitizer-instrumented modules several times quicker than the default linker.
if(VELMORA_LINKER)
    add_link_options(-fuse-ld=${VELMORA_LINKER})
endif()
# The test builds link their programs at a fixed address. The test programs are large,
# and moving one to where the system loaded it rewrote more than half a million
# addresses at every start, about half a second of processor time for each test under
# the sanitizers. The programs that are installed for use stay position-independent.
if(NOT VELMORA_PIE)
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
target_compile_definitions(vel_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_FOREACH
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
    POINTERHOLDER_TRANSITION=4)
set(CMAKE_CXX_EXTENSIONS OFF)
