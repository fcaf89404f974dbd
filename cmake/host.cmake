# Native build: the launcher's decisions against a scripted platform, under GoogleTest.
find_package(GTest REQUIRED)
include(GoogleTest)

include(cmake/core.cmake)

add_subdirectory(tests/host)
