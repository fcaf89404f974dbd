# The launcher's logic and the framework classes, the same in both builds, compiled with the
# build's own flags (included after them). Below them lie only thin operating-system calls
# (platform/*.h without afx_): the *_win32.cpp files, which the Windows build adds to this
# library, or the scripted platform of tests/host in the host build; the store is the resource
# section on Windows and a table each host test serves.
add_library(launcher_core STATIC
    ${CMAKE_SOURCE_DIR}/launcher/clean_up.cpp
    ${CMAKE_SOURCE_DIR}/launcher/entry_extraction.cpp
    ${CMAKE_SOURCE_DIR}/launcher/interrupted_runs.cpp
    ${CMAKE_SOURCE_DIR}/launcher/language_name.cpp
    ${CMAKE_SOURCE_DIR}/launcher/launch_sequence.cpp
    ${CMAKE_SOURCE_DIR}/launcher/main_program_run.cpp
    ${CMAKE_SOURCE_DIR}/launcher/packaged_files.cpp
    ${CMAKE_SOURCE_DIR}/launcher/work_folder.cpp
    ${CMAKE_SOURCE_DIR}/payload/entry_sum.cpp
    ${CMAKE_SOURCE_DIR}/payload/payload_store.cpp
    ${CMAKE_SOURCE_DIR}/platform/afx_app.cpp
    ${CMAKE_SOURCE_DIR}/platform/afx_file.cpp
    ${CMAKE_SOURCE_DIR}/platform/afx_string.cpp
    ${CMAKE_SOURCE_DIR}/platform/executable_path.cpp
    ${CMAKE_SOURCE_DIR}/platform/library_search.cpp
)
target_include_directories(launcher_core PUBLIC
    ${CMAKE_SOURCE_DIR}/launcher
    ${CMAKE_SOURCE_DIR}/payload
    ${CMAKE_SOURCE_DIR}/platform
)

# The entries' checksum is xxHash's XXH32, from the system's header (libxxhash-dev), copied into a
# folder of its own: the cross compiler must see that one header and none of the system's others.
set(LAUNCHER_XXHASH_HEADER /usr/include/xxhash.h CACHE FILEPATH "xxHash's header (libxxhash-dev)")
if(NOT EXISTS ${LAUNCHER_XXHASH_HEADER})
    message(FATAL_ERROR "${LAUNCHER_XXHASH_HEADER} is missing: install libxxhash-dev (scripts/setup.sh)")
endif()
set(LAUNCHER_XXHASH_DIR ${CMAKE_BINARY_DIR}/xxhash)
configure_file(${LAUNCHER_XXHASH_HEADER} ${LAUNCHER_XXHASH_DIR}/xxhash.h COPYONLY)
set_source_files_properties(${CMAKE_SOURCE_DIR}/payload/entry_sum.cpp PROPERTIES
    INCLUDE_DIRECTORIES ${LAUNCHER_XXHASH_DIR})
