# Native build: the launcher's decisions against a scripted platform, under GoogleTest.
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(launcher_host STATIC
    ${LAUNCHER_PORTABLE_SOURCES}
    launcher/launcher_app.cpp
    payload/payload_store_host.cpp
)
target_include_directories(launcher_host PUBLIC ${LAUNCHER_INCLUDE_DIRS})

add_subdirectory(tests/host)
