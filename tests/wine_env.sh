# The Wine environment of the tests, the demo and the benchmark, one place for all of them.
# Read by the shell alone: sourced by the scripts and by tests/wine (the test programs'
# emulator); cmake/windows.cmake and tests/e2e/harness.py take what a shell that sourced it has.

# No Mono or Gecko installer prompt in a new prefix.
export WINEDLLOVERRIDES=mscoree,mshtml=
# Wine's own messages off; a test that reads a trace adds its channel (+msgbox, +relay).
export WINEDEBUG=-all

# The prefixes lie in the windows build tree, never in the user's own. This one is made by
# wineboot; the demo runs in it, and each suite's prefix is a copy of it named <this>-<suite>.
WINE_PREFIX_NAME=wineprefix
# The file in a prefix that says it is ready, with the settings it was made with.
WINE_PREFIX_STAMP=.launcher-tests-configured
