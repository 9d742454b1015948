# Writes what a loaded module uses of the program that loads it (cmake -DMODULE=...
# -DOUTPUT=prefix -P): the symbols that stay undefined once the module is bound to the
# libraries it links, as OUTPUT.extern.ld (a linker script that keeps them in the program
# even where no code of the program calls them) and OUTPUT.exports (a dynamic list that
# exports them, and nothing else of the program).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ldd -r ${MODULE}
    OUTPUT_VARIABLE listing ERROR_VARIABLE unresolved RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ldd could not read ${MODULE}:\n${unresolved}")
endif()
string(REGEX MATCHALL "undefined symbol: [^\t\n ]+" lines "${listing}${unresolved}")
set(extern "EXTERN(\n")
set(exports "{\n")
foreach(line IN LISTS lines)
    string(REPLACE "undefined symbol: " "" symbol "${line}")
    string(APPEND extern "  ${symbol}\n")
    string(APPEND exports "  ${symbol};\n")
endforeach()
file(WRITE ${OUTPUT}.extern.ld "${extern})\n")
file(WRITE ${OUTPUT}.exports "${exports}};\n")
