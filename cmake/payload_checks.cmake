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

# Stops the step for a launcher too large to be started, blaming its largest file; for a main
# program that cannot give the launcher its face (no PE file, or one cut short), or that is no
# program Windows starts (a library; a machine no Windows that runs the launcher has, or one its
# optional header does not match); and for libraries that it cannot load: a PE file that is no
# library, one for another machine than the main program's, one whose export directory names it
# as the other library (the two swapped), and one that lacks a function that the main program or
# the other library imports from it. What the face takes instead of a part of the main program
# (its version strings, when they do not fit; the first images of a group of too many or too
# large; the drawn icon for a group that cannot be read, whose icon is not read at all with
# LAUNCHER_ICON), and a main program for another machine than the launcher's, which starts only
# on 64-bit Windows, are warnings. The tool's messages name their variables and files themselves.
set(LAUNCHER_CHECKED_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/../payload/launcher.manifest)
function(check_payload_files)
    run_pe_check("" check-payload --main-program "${LAUNCHER_MAIN_PROGRAM_RESOLVED}"
                 --libeay "${LAUNCHER_LIBEAY_RESOLVED}" --ssleay "${LAUNCHER_SSLEAY_RESOLVED}"
                 --language-file "${LAUNCHER_LANGUAGE_FILE_RESOLVED}" --manifest "${LAUNCHER_CHECKED_MANIFEST}"
                 "--icon=${LAUNCHER_ICON_RESOLVED}")
endfunction()

# The checks of the files' bytes: the payload's (its size first), then the icon.
function(check_payload_inputs)
    check_payload_files()
    if(LAUNCHER_ICON_RESOLVED)
        check_icon_input()
    endif()
endfunction()
