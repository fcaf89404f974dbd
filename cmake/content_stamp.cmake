# cmake [-DLAUNCHER_PAYLOAD_CHECKS=<checks> <their variables>] -P content_stamp.cmake -- <stamp> <file>...
# Writes the SHA-256 of each file to the stamp file, and rewrites the stamp only when one of
# them changes. The steps that read the files depend on the stamp: they are then redone when a
# file's bytes change, whatever its time says (a file copied back from an archive keeps an older
# time than the build's outputs), and not otherwise.
# With LAUNCHER_PAYLOAD_CHECKS, a change runs the configure step's checks of the payload first
# (payload_checks.cmake): a refusal fails the build and leaves the stamp as it was, so the
# next build checks again and the launcher keeps the bytes it had.
set(first 0)
foreach(i RANGE ${CMAKE_ARGC})
    if(CMAKE_ARGV${i} STREQUAL "--")
        math(EXPR first "${i} + 2")
        math(EXPR stamp_index "${i} + 1")
        break()
    endif()
endforeach()
if(first EQUAL 0)
    message(FATAL_ERROR "usage: cmake -P content_stamp.cmake -- <stamp> <file>...")
endif()
set(stamp "${CMAKE_ARGV${stamp_index}}")
set(content "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${first} ${last})
    file(SHA256 "${CMAKE_ARGV${i}}" hash)
    string(APPEND content "${hash}  ${CMAKE_ARGV${i}}\n")
endforeach()
set(old "")
if(EXISTS "${stamp}")
    file(READ "${stamp}" old)
endif()
if(NOT old STREQUAL content)
    if(LAUNCHER_PAYLOAD_CHECKS)
        include("${LAUNCHER_PAYLOAD_CHECKS}")
        check_payload_inputs()
    endif()
    file(WRITE "${stamp}" "${content}")
endif()
