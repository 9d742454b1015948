# Checks that the program itself needs none of the libraries that only its loaded modules
# use (cmake -DPROGRAM=... -DMODULE_LIBRARIES="a;b" [-DMODULE_EXPORTS="list;..."] -P):
# each of them linked into the program would be loaded and relocated at every start,
# before the first paint. And that the program exports every symbol of its own that a
# module uses (the dynamic lists named by MODULE_EXPORTS): a module missing one would
# fail to load only when first needed.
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

if(MODULE_EXPORTS)
    execute_process(COMMAND nm -D --defined-only --format=just-symbols ${PROGRAM}
        OUTPUT_VARIABLE exported RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "nm could not read ${PROGRAM}")
    endif()
    string(REGEX REPLACE "@[^\n]*" "" exported "\n${exported}")
    foreach(list IN LISTS MODULE_EXPORTS)
        file(STRINGS ${list} symbols REGEX "^  [^ ]+;$")
        foreach(symbol IN LISTS symbols)
            string(REGEX REPLACE "^  ([^ ]+);$" "\\1" symbol "${symbol}")
            string(FIND "${exported}" "\n${symbol}\n" found)
            if(found EQUAL -1)
                string(APPEND failures "  ${symbol}\n")
            endif()
        endforeach()
    endforeach()
    if(failures)
        message(FATAL_ERROR "The program does not export what its modules use of it:\n"
            "${failures}")
    endif()
endif()
