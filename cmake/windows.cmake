# Cross build of the launcher for i686 Windows, with its payload, and the tests run under Wine.
enable_language(RC)

# Static, stripped, no PE time stamp and no build paths: the same inputs give the same bytes.
# The optimisation is the build type's alone (the presets' MinSizeRel: -Os).
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-static -s -Wl,--gc-sections -Wl,--no-insert-timestamp)

add_subdirectory(payload/demo)

# The file settings, by their values as given. A path with a semicolon is refused now: CMake
# takes a semicolon for a list separator wherever the path is passed on, and the cache entries
# below would already make each part of such a path a path of its own.
set(LAUNCHER_FILE_SETTINGS LAUNCHER_MAIN_PROGRAM LAUNCHER_LIBEAY LAUNCHER_SSLEAY LAUNCHER_LANGUAGE_FILE
    LAUNCHER_ICON LAUNCHER_SIGN_CERT LAUNCHER_SIGN_KEY)
foreach(input IN LISTS LAUNCHER_FILE_SETTINGS)
    if("${${input}}" MATCHES ";")
        message(FATAL_ERROR "${input}: the path must not contain a semicolon, which CMake takes for a list "
                            "separator; rename the file or its folder: ${${input}}")
    endif()
endforeach()

set(LAUNCHER_MAIN_PROGRAM "" CACHE FILEPATH "Main program to package (empty: the demo payload's)")
set(LAUNCHER_LIBEAY "" CACHE FILEPATH "libeay32.dll to package (empty: the demo payload's)")
set(LAUNCHER_SSLEAY "" CACHE FILEPATH "ssleay32.dll to package (empty: the demo payload's)")
set(LAUNCHER_LANGUAGE_FILE "" CACHE FILEPATH "Language file to package (empty: the demo payload's)")
set(LAUNCHER_LANGUAGE_NAME "" CACHE STRING "Name the language file is written under, in UTF-8 (empty: the demo payload's)")
set(LAUNCHER_CODE_PAGE "1252" CACHE STRING "ANSI code page of the machines the launcher runs on")
set(LAUNCHER_ICON "" CACHE FILEPATH "Launcher icon, an .ico file (empty: the main program's first icon group)")
set(LAUNCHER_PRODUCT_NAME "" CACHE STRING "Product name in the version resource (empty: the main program's)")
set(LAUNCHER_PRODUCT_VERSION "" CACHE STRING "Product version in the version resource (empty: the main program's)")
set(LAUNCHER_SIGN_CERT "" CACHE FILEPATH "PEM certificate chain to sign the launcher with (empty: unsigned)")
set(LAUNCHER_SIGN_KEY "" CACHE FILEPATH "PEM private key of the certificate; its password from LAUNCHER_SIGN_PASSWORD at build time")
set(LAUNCHER_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signature (empty: none)")

# Resolves one payload input: the demo file when not given, else a file that must exist.
function(resolve_payload_input variable demo_file)
    if("${${variable}}" STREQUAL "")
        set(resolved "${demo_file}")
    else()
        get_filename_component(resolved "${${variable}}" ABSOLUTE)
        if(NOT EXISTS "${resolved}" OR IS_DIRECTORY "${resolved}")
            message(FATAL_ERROR "${variable}: no such file: ${${variable}}")
        endif()
    endif()
    if(resolved MATCHES "[\"\\\\]")
        message(FATAL_ERROR "${variable}: the path must not contain quotes or backslashes, which the resource "
                            "compiler cannot take: ${resolved}")
    endif()
    set(${variable}_RESOLVED "${resolved}" PARENT_SCOPE)
endfunction()

# The payload is one set: a publisher's main program with the demo's libraries or language file
# would make a launcher that nobody meant to ship.
set(LAUNCHER_PAYLOAD_INPUTS
    LAUNCHER_MAIN_PROGRAM LAUNCHER_LIBEAY LAUNCHER_SSLEAY LAUNCHER_LANGUAGE_FILE LAUNCHER_LANGUAGE_NAME)
set(LAUNCHER_DEMO_LANGUAGE_NAME "ChineseSimplified.ini")
set(given)
set(missing)
foreach(input IN LISTS LAUNCHER_PAYLOAD_INPUTS)
    if("${${input}}" STREQUAL "")
        list(APPEND missing ${input})
    elseif(input STREQUAL "LAUNCHER_LANGUAGE_NAME" AND NOT given
           AND LAUNCHER_LANGUAGE_NAME STREQUAL LAUNCHER_DEMO_LANGUAGE_NAME)
        # The demo's own name with no file given is the demo payload (a cache made when the
        # name's default was the demo's holds it).
        list(APPEND missing ${input})
    else()
        list(APPEND given ${input})
    endif()
endforeach()
if(given AND missing)
    list(LENGTH given count)
    set(verb "are")
    if(count EQUAL 1)
        set(verb "is")
    endif()
    list(JOIN missing ", " missing)
    list(JOIN given ", " given)
    message(FATAL_ERROR "${missing}: not given, though ${given} ${verb}: give the whole payload (the main "
                        "program, both libraries, the language file and its name), or none of it for the demo "
                        "payload")
endif()
if(LAUNCHER_LANGUAGE_NAME STREQUAL "")
    set(LAUNCHER_LANGUAGE_NAME "${LAUNCHER_DEMO_LANGUAGE_NAME}")
endif()

resolve_payload_input(LAUNCHER_MAIN_PROGRAM "${DEMO_MAIN_PROGRAM}")
resolve_payload_input(LAUNCHER_LIBEAY "${DEMO_LIBEAY}")
resolve_payload_input(LAUNCHER_SSLEAY "${DEMO_SSLEAY}")
resolve_payload_input(LAUNCHER_LANGUAGE_FILE "${DEMO_LANGUAGE_FILE}")
foreach(input LAUNCHER_ICON LAUNCHER_SIGN_CERT LAUNCHER_SIGN_KEY)
    resolve_payload_input(${input} "")
endforeach()
if(NOT LAUNCHER_SIGN_CERT_RESOLVED STREQUAL "" AND LAUNCHER_SIGN_KEY_RESOLVED STREQUAL ""
   OR LAUNCHER_SIGN_CERT_RESOLVED STREQUAL "" AND NOT LAUNCHER_SIGN_KEY_RESOLVED STREQUAL "")
    message(FATAL_ERROR "LAUNCHER_SIGN_CERT and LAUNCHER_SIGN_KEY: give both, or neither")
endif()
if(LAUNCHER_SIGN_CERT_RESOLVED)
    find_program(OSSLSIGNCODE_PROGRAM osslsigncode)
    if(NOT OSSLSIGNCODE_PROGRAM)
        message(FATAL_ERROR "LAUNCHER_SIGN_CERT: signing needs osslsigncode (scripts/setup.sh installs it)")
    endif()
endif()

# The key must be the certificate's, and the time-stamp URL an http(s) URL, before any build
# (a key with a password only when LAUNCHER_SIGN_PASSWORD is set now; else the build checks it).
if(LAUNCHER_SIGN_CERT_RESOLVED)
    find_program(LAUNCHER_OPENSSL_PROGRAM openssl)
    if(NOT LAUNCHER_OPENSSL_PROGRAM)
        message(FATAL_ERROR "LAUNCHER_SIGN_CERT: signing needs openssl (scripts/setup.sh installs it)")
    endif()
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/sign.py --check --openssl ${LAUNCHER_OPENSSL_PROGRAM}
                --cert ${LAUNCHER_SIGN_CERT_RESOLVED} --key ${LAUNCHER_SIGN_KEY_RESOLVED}
                "--timestamp-url=${LAUNCHER_SIGN_TIMESTAMP_URL}"
        RESULT_VARIABLE ok ERROR_VARIABLE error)
    if(NOT ok EQUAL 0)
        string(STRIP "${error}" error)
        message(FATAL_ERROR "${error}")
    endif()
endif()

set(LAUNCHER_WIN32_SOURCES
    payload/payload_store_win32.cpp
    platform/afx_app_win32.cpp
    platform/child_process_win32.cpp
    platform/code_page_win32.cpp
    platform/exact_path_win32.cpp
    platform/file_check_win32.cpp
    platform/file_system_win32.cpp
    platform/library_loader_win32.cpp
    platform/message_box_win32.cpp
    platform/module_win32.cpp
    platform/os_file_win32.cpp
    platform/pause_win32.cpp
    platform/process_user_win32.cpp
    platform/unique_handle_win32.cpp
    platform/uuid_win32.cpp
)
set(LAUNCHER_SYSTEM_LIBRARIES ole32 rpcrt4 user32 advapi32 kernel32)

# The Windows platform goes into the core's library: the two call each other (the entry point
# runs the framework, the framework calls the platform), and one archive links them in one
# pass. Together they are everything but the application object and the payload, shared by the
# launcher and the tests.
include(cmake/core.cmake)
target_sources(launcher_core PRIVATE ${LAUNCHER_WIN32_SOURCES})
# These make only system calls (library_search.cpp only calls of library_loader.h), and no C++
# exception passes through them: they need no unwind tables, which would otherwise take room in
# every launcher.
set_source_files_properties(
    payload/payload_store_win32.cpp
    platform/child_process_win32.cpp
    platform/code_page_win32.cpp
    platform/file_check_win32.cpp
    platform/library_loader_win32.cpp
    platform/library_search.cpp
    platform/message_box_win32.cpp
    platform/os_file_win32.cpp
    platform/pause_win32.cpp
    platform/unique_handle_win32.cpp
    PROPERTIES COMPILE_OPTIONS "-fno-exceptions;-fno-asynchronous-unwind-tables")
target_compile_options(launcher_core PRIVATE -fno-rtti)
target_link_libraries(launcher_core PUBLIC ${LAUNCHER_SYSTEM_LIBRARIES})

include(cmake/launcher.cmake)

# Checked now, so that a bad input stops the configure step rather than giving a launcher that
# can never run or a failed build step. The cheap checks come first.
if(NOT LAUNCHER_PRODUCT_NAME STREQUAL "" OR NOT LAUNCHER_PRODUCT_VERSION STREQUAL "")
    check_face_settings()
endif()
check_language_name("${LAUNCHER_LANGUAGE_NAME}" "${LAUNCHER_CODE_PAGE}")
# The same for a main program or icon of the publisher's that cannot give the launcher a face,
# and for libraries its main program cannot load (the demo payload is built later, and is ours).
# A checked file that changes later is checked again: one newer than the build system runs the
# configure step again before the build; one replaced by a file with other bytes and an older
# time is checked by the build before it is built in (add_payload_resources).
if(NOT LAUNCHER_MAIN_PROGRAM STREQUAL "")
    check_payload_files()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LAUNCHER_MAIN_PROGRAM_RESOLVED}
                 ${LAUNCHER_LIBEAY_RESOLVED} ${LAUNCHER_SSLEAY_RESOLVED} ${LAUNCHER_LANGUAGE_FILE_RESOLVED})
endif()
if(LAUNCHER_ICON_RESOLVED)
    check_icon_input()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LAUNCHER_ICON_RESOLVED})
endif()

add_launcher(QuorvanePortable)
set_target_properties(QuorvanePortable PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Each suite has a Wine prefix of its own, so that suites run side by side without seeing each
# other's processes or temporary files; the rest of the Wine environment comes from
# tests/wine_env.sh, through tests/wine for the test programs. One prefix is made by wineboot
# (seconds); every suite's is a copy of it (a fraction of a second, mostly hard links, and a
# working prefix under Wine 8, since nothing in it names its own folder: see
# tests/wine_prefix_init.sh). Its name is the one the scripts use, as a shell reads it.
set(wine_env_file ${CMAKE_SOURCE_DIR}/tests/wine_env.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${wine_env_file})
execute_process(COMMAND sh -c ". \"$0\" && printf %s \"$WINE_PREFIX_NAME\"" ${wine_env_file}
                OUTPUT_VARIABLE wine_prefix_name RESULT_VARIABLE ok)
if(NOT ok EQUAL 0 OR wine_prefix_name STREQUAL "")
    message(FATAL_ERROR "${wine_env_file}: no prefix name (WINE_PREFIX_NAME) found")
endif()
set(WINE_TEST_PREFIX ${CMAKE_BINARY_DIR}/${wine_prefix_name})
add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/tests/wine_prefix_init.sh)
set_tests_properties(wine_prefix PROPERTIES
    ENVIRONMENT "WINEPREFIX=${WINE_TEST_PREFIX}"
    FIXTURES_SETUP wine_prefix LABELS win32 TIMEOUT 600)

# A prefix of its own for the suite `name` (labelled `label`): set up by the fixture `name`, and
# named in the suite's environment `name`_WINE_ENVIRONMENT.
function(add_wine_prefix name label)
    set(prefix ${WINE_TEST_PREFIX}-${name})
    add_test(NAME ${name}_prefix COMMAND ${CMAKE_SOURCE_DIR}/tests/wine_prefix_init.sh)
    set_tests_properties(${name}_prefix PROPERTIES
        ENVIRONMENT "WINEPREFIX=${prefix};WINE_PREFIX_TEMPLATE=${WINE_TEST_PREFIX}"
        FIXTURES_SETUP ${name} FIXTURES_REQUIRED wine_prefix LABELS ${label} TIMEOUT 300)
    set(${name}_WINE_ENVIRONMENT WINEPREFIX=${prefix} PARENT_SCOPE)
endfunction()

# Fails the configure step when a test module in `folder` (test_*.py) is not among `modules`:
# one left out of its CMakeLists would never run.
function(check_every_module_runs folder)
    file(GLOB found RELATIVE ${folder} CONFIGURE_DEPENDS ${folder}/test_*.py)
    list(TRANSFORM found REPLACE "\\.py$" "")
    list(REMOVE_ITEM found ${ARGN})
    if(found)
        message(FATAL_ERROR "${folder}: no test runs ${found}")
    endif()
endfunction()

add_subdirectory(tests/win32)
add_subdirectory(tests/e2e)
add_subdirectory(tests/build)
add_subdirectory(bench)
