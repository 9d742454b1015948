# Run by cpack after its staging install has stripped the programs: takes out what
# Debian's own packages leave out too (as dh_strip does), the compilers' version notes
# (.comment, .note), and from the modules the symbols that nothing links against.
file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(file IN LISTS files)
    if(IS_SYMLINK ${file})
        continue()
    endif()
    file(READ ${file} magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    set(options --remove-section=.comment --remove-section=.note)
    if(file MATCHES "\\.so$")
        list(APPEND options --strip-unneeded)
    endif()
    execute_process(COMMAND ${CPACK_VELMORA_STRIP} ${options} ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
