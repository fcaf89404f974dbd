# add_launcher(<target> [MAIN_PROGRAM f] [LIBEAY f] [SSLEAY f] [LANGUAGE_FILE f]
#              [LANGUAGE_NAME n] [CODE_PAGE cp] [WITHOUT entry-names...] [DEPENDS targets...])
# Builds one launcher executable that carries the given payload; each input left out is the
# configured payload's (LAUNCHER_*). The tests build variants of the launcher with other
# payloads through the same function: WITHOUT leaves store entries out, as an edited store
# would, and LANGUAGE_NAME takes any name unchecked, so that the launcher's own checks at run
# time can be tried.
#
# Face: each launcher shows its own main program's first icon group and version strings, read
# at build time (the demo program is built then) by tools/pe_resources.py; LAUNCHER_ICON,
# LAUNCHER_PRODUCT_NAME and LAUNCHER_PRODUCT_VERSION override them for every launcher. A main
# program that is no PE file, or a truncated one, gives the drawn icon and our own strings:
# the tests and the benchmark package such files on purpose. The configured main program is
# checked at configure time instead (check_payload_files), so a publisher's broken file stops
# the configure step with a message rather than giving an anonymous launcher, and again by the
# build when its bytes change (payload_checks.cmake).
#
# Signing: with LAUNCHER_SIGN_CERT and LAUNCHER_SIGN_KEY set, every launcher is signed as its
# last build step, after the resource alignment (tools/sign.py).

set(LAUNCHER_WRITE_LANGUAGE_NAME ${CMAKE_SOURCE_DIR}/tools/write_language_name.py)
set(LAUNCHER_ICON_FILE ${CMAKE_BINARY_DIR}/payload/launcher.ico)
add_custom_command(
    OUTPUT ${LAUNCHER_ICON_FILE}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_icon.py ${LAUNCHER_ICON_FILE}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icon.py
    COMMENT "Drawing the launcher icon"
    VERBATIM)
add_custom_target(launcher_icon DEPENDS ${LAUNCHER_ICON_FILE})
set(LAUNCHER_PE_RESOURCES ${CMAKE_SOURCE_DIR}/tools/pe_resources.py)
set(LAUNCHER_MANIFEST_FILE ${CMAKE_SOURCE_DIR}/payload/launcher.manifest)
set(LAUNCHER_SIGN ${CMAKE_SOURCE_DIR}/tools/sign.py)
set(LAUNCHER_CONTENT_STAMP ${CMAKE_SOURCE_DIR}/cmake/content_stamp.cmake)
set(LAUNCHER_PAYLOAD_CHECKS ${CMAKE_SOURCE_DIR}/cmake/payload_checks.cmake)
include(${LAUNCHER_PAYLOAD_CHECKS})

# The face and signing settings, in files that change only when a setting does: the steps that
# use them depend on them, so that a new setting redoes them.
set(LAUNCHER_FACE_SETTINGS ${CMAKE_BINARY_DIR}/payload/face-settings.txt)
file(CONFIGURE OUTPUT ${LAUNCHER_FACE_SETTINGS} CONTENT
     "@LAUNCHER_ICON_RESOLVED@\n@LAUNCHER_PRODUCT_NAME@\n@LAUNCHER_PRODUCT_VERSION@\n" @ONLY)
set(LAUNCHER_SIGN_SETTINGS ${CMAKE_BINARY_DIR}/payload/sign-settings.txt)
file(CONFIGURE OUTPUT ${LAUNCHER_SIGN_SETTINGS} CONTENT
     "@LAUNCHER_SIGN_CERT_RESOLVED@\n@LAUNCHER_SIGN_KEY_RESOLVED@\n@LAUNCHER_SIGN_TIMESTAMP_URL@\n" @ONLY)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=crtbegin.o
                OUTPUT_VARIABLE LAUNCHER_CRTBEGIN OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=crtend.o
                OUTPUT_VARIABLE LAUNCHER_CRTEND OUTPUT_STRIP_TRAILING_WHITESPACE)

# The launcher's own rule for the language name, built for this machine from the same sources,
# so that the configure step refuses exactly the names that every run would refuse.
find_program(LAUNCHER_HOST_CXX NAMES g++ c++ REQUIRED)
set(LAUNCHER_NAME_CHECKER ${CMAKE_BINARY_DIR}/host-tools/check_language_name)
function(build_language_name_checker)
    set(sources
        ${CMAKE_SOURCE_DIR}/tools/check_language_name.cpp
        ${CMAKE_SOURCE_DIR}/launcher/language_name.cpp
        ${CMAKE_SOURCE_DIR}/launcher/packaged_files.cpp)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host-tools)
    # Not a target of this build, so the presets' warnings-as-errors reach it through this.
    set(warnings_as_errors "")
    if(CMAKE_COMPILE_WARNING_AS_ERROR)
        set(warnings_as_errors -Werror)
    endif()
    execute_process(
        COMMAND ${LAUNCHER_HOST_CXX} -std=c++17 -Wall -Wextra ${warnings_as_errors}
                -I${CMAKE_SOURCE_DIR}/launcher -I${CMAKE_SOURCE_DIR}/platform -I${CMAKE_SOURCE_DIR}/payload
                ${sources} -o ${LAUNCHER_NAME_CHECKER}
        RESULT_VARIABLE ok ERROR_VARIABLE error)
    if(NOT ok EQUAL 0)
        message(FATAL_ERROR "cannot build the language name checker: ${error}")
    endif()
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
endfunction()

# The name goes to the tools in hexadecimal: any character of it (a semicolon, which CMake
# takes for a list separator, too) then reaches them as it is.
function(check_language_name name code_page)
    build_language_name_checker()
    string(HEX "${name}" name_hex)
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${LAUNCHER_WRITE_LANGUAGE_NAME} --check
                --name-hex "${name_hex}" --code-page "${code_page}" --checker ${LAUNCHER_NAME_CHECKER}
        RESULT_VARIABLE ok ERROR_VARIABLE error)
    if(NOT ok EQUAL 0)
        string(STRIP "${error}" error)
        message(FATAL_ERROR "LAUNCHER_LANGUAGE_NAME: ${error}")
    endif()
endfunction()

# The tool that writes the table of the entries' sums, built for this machine from the same
# xxHash header as the launcher's check (core.cmake), once at configure time.
set(LAUNCHER_ENTRY_SUMS_TOOL ${CMAKE_BINARY_DIR}/host-tools/entry_sums)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host-tools)
execute_process(
    COMMAND ${LAUNCHER_HOST_CXX} -std=c++17 -O2 -Wall -Wextra -Werror -I${LAUNCHER_XXHASH_DIR}
            ${CMAKE_SOURCE_DIR}/tools/entry_sums.cpp -o ${LAUNCHER_ENTRY_SUMS_TOOL}
    RESULT_VARIABLE ok ERROR_VARIABLE error)
if(NOT ok EQUAL 0)
    message(FATAL_ERROR "cannot build the entry sums tool: ${error}")
endif()
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/tools/entry_sums.cpp)
# The entries' numbers, from the header the launcher takes them from.
file(STRINGS ${CMAKE_SOURCE_DIR}/payload/payload_ids.h LAUNCHER_ENTRY_ID_LINES REGEX "^#define IDR_[A-Z_]+ [0-9]+$")
foreach(line IN LISTS LAUNCHER_ENTRY_ID_LINES)
    string(REGEX MATCH "^#define (IDR_[A-Z_]+) ([0-9]+)$" unused "${line}")
    set(LAUNCHER_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

# The product name and version that the publisher sets: no control character, and short
# enough for the version resource.
function(check_face_settings)
    string(HEX "${LAUNCHER_PRODUCT_NAME}" name_hex)
    string(HEX "${LAUNCHER_PRODUCT_VERSION}" version_hex)
    run_pe_check("" check-settings --product-name-hex=${name_hex} --product-version-hex=${version_hex})
endfunction()

# Writes the resource script of a payload to `rc_file`; the language name entry is made at
# build time from the name and code page. The target that builds it must depend on
# `target`_inputs, the step that checks the inputs' bytes, and DEPENDS must name every target
# that builds an input: that step reads them all.
function(add_payload_resources target rc_file)
    cmake_parse_arguments(P "" "MAIN_PROGRAM;LIBEAY;SSLEAY;LANGUAGE_FILE;LANGUAGE_NAME;CODE_PAGE" "WITHOUT;DEPENDS" ${ARGN})
    set(configured_payload TRUE)
    foreach(input MAIN_PROGRAM LIBEAY SSLEAY LANGUAGE_FILE)
        if("${P_${input}}" STREQUAL "")
            set(P_${input} "${LAUNCHER_${input}_RESOLVED}")
        else()
            set(configured_payload FALSE)
        endif()
    endforeach()
    foreach(setting LANGUAGE_NAME CODE_PAGE)
        if("${P_${setting}}" STREQUAL "")
            set(P_${setting} "${LAUNCHER_${setting}}")
        endif()
    endforeach()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.payload)
    set(LAUNCHER_LANGUAGE_NAME_FILE ${dir}/language_name.bin)
    string(HEX "${P_LANGUAGE_NAME}" name_hex)
    add_custom_command(
        OUTPUT ${LAUNCHER_LANGUAGE_NAME_FILE}
        COMMAND ${Python3_EXECUTABLE} ${LAUNCHER_WRITE_LANGUAGE_NAME}
                --name-hex "${name_hex}" --code-page "${P_CODE_PAGE}"
                --output ${LAUNCHER_LANGUAGE_NAME_FILE}
        DEPENDS ${LAUNCHER_WRITE_LANGUAGE_NAME}
        COMMENT "Writing the language name entry of ${target}"
        VERBATIM)
    # The inputs' bytes, checked on every build (see content_stamp.cmake); the icon's too.
    set(inputs ${P_MAIN_PROGRAM} ${P_LIBEAY} ${P_SSLEAY} ${P_LANGUAGE_FILE})
    if(LAUNCHER_ICON_RESOLVED)
        list(APPEND inputs ${LAUNCHER_ICON_RESOLVED})
    endif()
    set(stamp ${dir}/inputs.sha256)
    # The configured payload (the demo's too) is checked again when a file's bytes change, as at
    # configure time; the tests' variants package files that the checks refuse on purpose.
    set(checks)
    if(configured_payload)
        set(checks -DLAUNCHER_PAYLOAD_CHECKS=${LAUNCHER_PAYLOAD_CHECKS}
            -DPython3_EXECUTABLE=${Python3_EXECUTABLE} -DLAUNCHER_PE_RESOURCES=${LAUNCHER_PE_RESOURCES})
        foreach(input MAIN_PROGRAM LIBEAY SSLEAY LANGUAGE_FILE ICON)
            list(APPEND checks "-DLAUNCHER_${input}_RESOLVED=${LAUNCHER_${input}_RESOLVED}")
        endforeach()
    endif()
    add_custom_target(${target}_inputs
        COMMAND ${CMAKE_COMMAND} ${checks} -P ${LAUNCHER_CONTENT_STAMP} -- ${stamp} ${inputs}
        BYPRODUCTS ${stamp}
        VERBATIM)
    # The demo payload and any other inputs that are built come first.
    add_dependencies(${target}_inputs ${DEMO_PAYLOAD_TARGETS} ${P_DEPENDS})
    set(LAUNCHER_FACE_ICON ${dir}/face.ico)
    set(LAUNCHER_FACE_VERSION ${dir}/version.bin)
    string(HEX "${LAUNCHER_PRODUCT_NAME}" product_name_hex)
    string(HEX "${LAUNCHER_PRODUCT_VERSION}" product_version_hex)
    set(face_inputs ${LAUNCHER_PE_RESOURCES} ${P_MAIN_PROGRAM} ${LAUNCHER_ICON_FILE} ${LAUNCHER_FACE_SETTINGS} ${stamp})
    if(LAUNCHER_ICON_RESOLVED)
        list(APPEND face_inputs ${LAUNCHER_ICON_RESOLVED})
    endif()
    add_custom_command(
        OUTPUT ${LAUNCHER_FACE_ICON} ${LAUNCHER_FACE_VERSION}
        COMMAND ${Python3_EXECUTABLE} ${LAUNCHER_PE_RESOURCES} face
                --main-program ${P_MAIN_PROGRAM}
                --launcher-name $<TARGET_FILE_NAME:${target}>
                --project-version ${PROJECT_VERSION}
                --fallback-icon ${LAUNCHER_ICON_FILE}
                "--icon=${LAUNCHER_ICON_RESOLVED}"
                --product-name-hex=${product_name_hex}
                --product-version-hex=${product_version_hex}
                --icon-output ${LAUNCHER_FACE_ICON}
                --version-output ${LAUNCHER_FACE_VERSION}
        DEPENDS ${face_inputs}
        COMMENT "Taking the face of ${target} from its main program"
        VERBATIM)
    set(LAUNCHER_BIN_ENTRIES "")
    set(LAUNCHER_ENTRY_SUMS_FILE ${dir}/entry_sums.bin)
    set(summed)
    set(summed_files)
    # By name: the resource script takes the numbers from payload_ids.h, as the launcher does.
    foreach(entry "IDR_LANGUAGE_FILE;${P_LANGUAGE_FILE}" "IDR_LIBEAY;${P_LIBEAY}" "IDR_SSLEAY;${P_SSLEAY}"
                  "IDR_MAIN_PROGRAM;${P_MAIN_PROGRAM}" "IDR_LANGUAGE_NAME;${LAUNCHER_LANGUAGE_NAME_FILE}"
                  "IDR_ENTRY_SUMS;${LAUNCHER_ENTRY_SUMS_FILE}")
        list(GET entry 0 name)
        list(GET entry 1 file)
        if(NOT name IN_LIST P_WITHOUT)
            string(APPEND LAUNCHER_BIN_ENTRIES "${name} BIN \"${file}\"\n")
            if(NOT name STREQUAL "IDR_ENTRY_SUMS")
                list(APPEND summed ${LAUNCHER_${name}} ${file})
                list(APPEND summed_files ${file})
            endif()
        endif()
    endforeach()
    # The sums of the entries as they go into the store, so that every run can tell a damaged copy.
    add_custom_command(
        OUTPUT ${LAUNCHER_ENTRY_SUMS_FILE}
        COMMAND ${LAUNCHER_ENTRY_SUMS_TOOL} ${LAUNCHER_ENTRY_SUMS_FILE} ${summed}
        DEPENDS ${LAUNCHER_ENTRY_SUMS_TOOL} ${summed_files} ${stamp}
        COMMENT "Writing the entry sums of ${target}"
        VERBATIM)
    configure_file(${CMAKE_SOURCE_DIR}/payload/payload.rc.in ${rc_file} @ONLY)
    set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS
        "${P_MAIN_PROGRAM};${P_LIBEAY};${P_SSLEAY};${P_LANGUAGE_FILE};${stamp};${LAUNCHER_LANGUAGE_NAME_FILE};${LAUNCHER_ENTRY_SUMS_FILE};${LAUNCHER_FACE_ICON};${LAUNCHER_FACE_VERSION};${LAUNCHER_MANIFEST_FILE}")
endfunction()

function(add_launcher target)
    cmake_parse_arguments(L "" "MAIN_PROGRAM;LIBEAY;SSLEAY;LANGUAGE_FILE;LANGUAGE_NAME;CODE_PAGE" "WITHOUT;DEPENDS" ${ARGN})
    set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.payload/payload.rc)
    add_payload_resources(${target} ${rc_file} ${ARGN})
    add_executable(${target} WIN32
        ${CMAKE_SOURCE_DIR}/launcher/launcher_app.cpp
        ${CMAKE_SOURCE_DIR}/platform/startup_win32.cpp
        ${rc_file})
    target_compile_options(${target} PRIVATE -fno-rtti)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/payload)
    # Our own entry point instead of the run-time library's start-up (see startup_win32.cpp).
    # The exception tables run from crtbegin.o to crtend.o, so crtend.o must follow every
    # library that brings tables of its own: the run-time libraries are named before it.
    target_link_options(${target} PRIVATE -nostartfiles -Wl,-e,_LauncherStartup@0 ${LAUNCHER_CRTBEGIN})
    target_link_libraries(${target} PRIVATE launcher_core
        -Wl,--start-group -lstdc++ -lmingw32 -lgcc -lgcc_eh -lmingwex -lmsvcrt -lkernel32 -Wl,--end-group
        ${LAUNCHER_CRTEND})
    add_dependencies(${target} ${target}_inputs launcher_icon ${DEMO_PAYLOAD_TARGETS} ${L_DEPENDS})
    # The payload is then mapped from the file rather than copied into memory (see the script).
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/align_resources.py $<TARGET_FILE:${target}>
        VERBATIM)
    # Signing comes last: it appends the signature, and any later change would break it. The
    # password and the signing time come from the build's environment (see sign.py).
    if(LAUNCHER_SIGN_CERT_RESOLVED)
        set(timestamp)
        if(LAUNCHER_SIGN_TIMESTAMP_URL)
            set(timestamp --timestamp-url ${LAUNCHER_SIGN_TIMESTAMP_URL})
        endif()
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${Python3_EXECUTABLE} ${LAUNCHER_SIGN} --osslsigncode ${OSSLSIGNCODE_PROGRAM}
                    --openssl ${LAUNCHER_OPENSSL_PROGRAM}
                    --cert ${LAUNCHER_SIGN_CERT_RESOLVED} --key ${LAUNCHER_SIGN_KEY_RESOLVED}
                    ${timestamp} $<TARGET_FILE:${target}>
            VERBATIM)
    endif()
    # The post-build steps run only on a new link: a change of the signing settings relinks.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${LAUNCHER_SIGN_SETTINGS})
endfunction()
