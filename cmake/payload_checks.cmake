# The checks of the payload files and the icon, run by the configure step and again by the
# build when a file's bytes have changed (content_stamp.cmake), so that a file copied in with an
# older time is checked too. Both give the same messages: each names its variable and file.
# They use Python3_EXECUTABLE, LAUNCHER_PE_RESOURCES and the resolved inputs (LAUNCHER_*_RESOLVED).

# Runs tools/pe_resources.py with the given arguments: what it says on stderr stops the step,
# what it says on stdout is a warning, each after `prefix`.
function(run_pe_check prefix)
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${LAUNCHER_PE_RESOURCES} ${ARGN}
        RESULT_VARIABLE ok OUTPUT_VARIABLE note ERROR_VARIABLE error)
    if(NOT ok EQUAL 0)
        string(STRIP "${error}" error)
        message(FATAL_ERROR "${prefix}${error}")
    endif()
    string(STRIP "${note}" note)
    if(note)
        message(WARNING "${prefix}${note}")
    endif()
endfunction()

# Stops the step for an icon that is no .ico file or whose images do not lie inside it; an icon
# of more images than the launcher's takes is a warning.
function(check_icon_input)
    run_pe_check("LAUNCHER_ICON: ${LAUNCHER_ICON_RESOLVED}: " check --icon "${LAUNCHER_ICON_RESOLVED}")
endfunction()

# Stops the step for a main program that cannot give the launcher its face (no PE file, or one
# cut short), and for libraries that it cannot load: a PE file for another machine than the main
# program's, or one whose export directory names it as the other library (the two swapped). What
# the face takes instead of a part of the main program (its version strings, when they do not
# fit; the first images of a group of too many), and a main program for another machine than the
# launcher's, which starts only on 64-bit Windows, are warnings. The tool's messages name their
# variables and files themselves.
function(check_payload_files)
    run_pe_check("" check-payload --main-program "${LAUNCHER_MAIN_PROGRAM_RESOLVED}"
                 --libeay "${LAUNCHER_LIBEAY_RESOLVED}" --ssleay "${LAUNCHER_SSLEAY_RESOLVED}")
endfunction()

# The largest payload a launcher can carry. The whole executable is mapped as one image into
# the 2 GB of a 32-bit process: Windows documents 2 GB as the largest image, and under Wine 8
# launchers with payloads of more than about 2,083,000,000 bytes no longer start reliably (see
# docs/publishing.md). The launcher's own memory and libraries are left room below that.
set(LAUNCHER_MAX_PAYLOAD_BYTES 2000000000)

# Stops the step for a payload larger than a launcher can carry, with the sizes.
function(check_payload_size)
    set(total 0)
    set(sizes)
    foreach(input LAUNCHER_MAIN_PROGRAM LAUNCHER_LIBEAY LAUNCHER_SSLEAY LAUNCHER_LANGUAGE_FILE)
        file(SIZE "${${input}_RESOLVED}" size)
        math(EXPR total "${total} + ${size}")
        list(APPEND sizes "${input} ${size}")
    endforeach()
    if(total GREATER LAUNCHER_MAX_PAYLOAD_BYTES)
        list(JOIN sizes ", " sizes)
        message(FATAL_ERROR "LAUNCHER_MAIN_PROGRAM: ${LAUNCHER_MAIN_PROGRAM_RESOLVED}: the payload takes ${total} bytes "
                            "(${sizes}), more than the ${LAUNCHER_MAX_PAYLOAD_BYTES} bytes that a launcher can carry "
                            "and still be started")
    endif()
endfunction()

# The checks of the files' bytes, cheapest first: the payload's size, its files, the icon.
function(check_payload_inputs)
    check_payload_size()
    check_payload_files()
    if(LAUNCHER_ICON_RESOLVED)
        check_icon_input()
    endif()
endfunction()
