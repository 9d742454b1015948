# Checks that tests wait for what they expect, never for time to pass
# (cmake -DSOURCE_DIR=... -P).
#
# A test that sleeps is slow on a quiet machine and wrong on a busy one: the thing it
# waits for may come later, and a wait meant to show that nothing happens shows nothing.
# Models take a fake clock the test moves; widgets and processes are waited for with
# QSignalSpy::wait or VEL_TRY_*, and "nothing more happened" is shown by an event that must
# come after it. QTest::qWait(0), which only runs the events already pending, passes.
cmake_minimum_required(VERSION 3.25)

# A wait of QtTest for real time (qWaitFor and qWaitForWindow... are conditions and pass),
# and the sleeps of Qt, the standard library and the system.
set(wait_pattern "qWait *\\(([^)]*)\\)")
set(sleep_pattern
    "(qSleep|sleep_for|sleep_until|QThread::(u|m)?sleep|(^|[^A-Za-z0-9_])(usleep|nanosleep|sleep)) *\\(")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h)
list(FILTER files INCLUDE REGEX "(^|/)tests/")

# The line of `file` at which `offset` (a character position in `content`) lies.
function(line_at content offset out)
    string(SUBSTRING "${content}" 0 ${offset} before)
    string(REGEX REPLACE "[^\n]" "" newlines "${before}")
    string(LENGTH "${newlines}" count)
    math(EXPR line "${count} + 1")
    set(${out} ${line} PARENT_SCOPE)
endfunction()

set(failures "")
foreach(file IN LISTS files)
    file(READ ${SOURCE_DIR}/${file} content)
    if(NOT content MATCHES "qWait *\\(|sleep|Sleep")
        continue()
    endif()
    set(rest "${content}")
    set(consumed 0)
    while(TRUE)
        string(REGEX MATCH "${wait_pattern}|${sleep_pattern}" call "${rest}")
        if(call STREQUAL "")
            break()
        endif()
        string(FIND "${rest}" "${call}" at)
        string(LENGTH "${call}" length)
        math(EXPR offset "${consumed} + ${at}")
        math(EXPR next "${at} + ${length}")
        string(SUBSTRING "${rest}" ${next} -1 rest)
        math(EXPR consumed "${consumed} + ${next}")
        if(call MATCHES "^${wait_pattern}$" AND CMAKE_MATCH_1 MATCHES "^ *0 *$")
            continue()
        endif()
        # A comment that names a wait is no wait.
        string(SUBSTRING "${content}" 0 ${offset} before)
        string(REGEX MATCH "[^\n]*$" start "${before}")
        if(start MATCHES "//")
            continue()
        endif()
        line_at("${content}" ${offset} line)
        string(SUBSTRING "${content}" ${offset} -1 after)
        string(REGEX MATCH "^[^\n]*" end "${after}")
        string(STRIP "${start}${end}" text)
        string(APPEND failures "  ${file}:${line}: ${text}\n")
    endwhile()
endforeach()

# QtTest's QTRY_* give up after five seconds unless told otherwise, which a slow, busy
# machine reaches: the suite's VEL_TRY_* wait for the same conditions with one hang
# guard of minutes (testsupport/hang_guard.h).
set(short_waits "")
foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "QTRY_[A-Z0-9_]*\\(")
    foreach(text IN LISTS lines)
        string(STRIP "${text}" text)
        if(NOT text MATCHES "^//")
            string(APPEND short_waits "  ${file}: ${text}\n")
        endif()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "Tests that wait for time to pass; wait for the event instead "
        "(QSignalSpy::wait, VEL_TRY_COMPARE, VEL_TRY_VERIFY) or move a fake clock "
        "(QTest::qWait(0) only runs pending events):\n${failures}")
endif()
if(short_waits)
    message(FATAL_ERROR "Waits of QtTest that give up after seconds; use VEL_TRY_VERIFY, "
        "VEL_TRY_COMPARE or TestSupport::waitFor, whose only limit is the hang guard:\n"
        "${short_waits}")
endif()
