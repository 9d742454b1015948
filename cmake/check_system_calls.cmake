# Checks that operating-system calls stay in src/platform (cmake -DSOURCE_DIR=... -P).
#
# Every service of the system sits behind an interface of src/platform, so that a test
# can replace it and the rest of the program reads as the program's own logic. A source
# elsewhere that calls one of the functions below directly (written `::open(`, or by its
# bare name for those no class method shares) fails the check. Tests set up their
# fixtures with the system's calls and are not checked, nor is the relay server, whose
# socket loop is its whole job.
cmake_minimum_required(VERSION 3.25)

set(qualified_calls
    open openat read pread write pwrite close dup dup2 dup3 fdopen lseek
    fstat fstatat stat lstat statx
    mmap munmap madvise
    opendir fdopendir readdir closedir
    mkdir mkdirat rmdir unlink unlinkat rename renameat renameat2 chmod fchmod fchmodat
    link linkat symlink symlinkat readlink readlinkat
    getxattr setxattr fgetxattr fsetxattr
    dlopen dlsym dlclose
    fork vfork execv execve execvp posix_spawn posix_spawnp waitpid kill killpg
    setpgid setsid setpriority sched_getaffinity sched_setaffinity
    pipe pipe2 poll ioctl socket inotify_init1 syscall mallopt)
# Names no method of ours shares, so a call without `::` is found too.
set(bare_calls
    dlopen dlsym dlclose posix_spawn posix_spawnp setpriority setpgid mmap munmap madvise
    opendir fdopendir readdir closedir sched_getaffinity sched_setaffinity syscall mallopt
    getxattr setxattr inotify_init1)

list(JOIN qualified_calls "|" qualified_pattern)
list(JOIN bare_calls "|" bare_pattern)
set(call_pattern "(^|[^A-Za-z0-9_:.>])(::)?(${qualified_pattern}) *\\(")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(FILTER files EXCLUDE REGEX "^src/platform/|^src/remote/relay/|/tests/")

set(failures "")
foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "(${qualified_pattern}) *\\(")
    foreach(line IN LISTS lines)
        if(line MATCHES "^ *//")
            continue()
        endif()
        string(REGEX MATCHALL "${call_pattern}" calls "${line}")
        foreach(call IN LISTS calls)
            string(REGEX MATCH "${call_pattern}" call "${call}")
            set(name "${CMAKE_MATCH_3}")
            # A bare name may be a method of ours (read, open, close); only `::` marks the
            # system's, but for the names listed as bare.
            if(NOT CMAKE_MATCH_2 STREQUAL "::" AND NOT name MATCHES "^(${bare_pattern})$")
                continue()
            endif()
            string(APPEND failures "  ${file}: ${line}\n")
        endforeach()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "System calls outside src/platform; use or add a platform "
        "interface:\n${failures}")
endif()
