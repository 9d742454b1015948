# Checks that the program itself needs none of the libraries that only its loaded modules
# use (cmake -DPROGRAM=... -DMODULE_LIBRARIES="a;b" -P): each of them linked into the
# program would be loaded and relocated at every start, before the first paint.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND readelf --dynamic ${PROGRAM}
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
set(failures "")
foreach(entry IN LISTS needed)
    foreach(library IN LISTS MODULE_LIBRARIES)
        if(entry MATCHES "\\[${library}[.]so")
            string(APPEND failures "  ${entry}\n")
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "The program loads at start libraries that only its modules use:\n"
        "${failures}")
endif()
