#!/usr/bin/env bash
# Makes the build tree's Wine prefix ready for the tests: created once, no Mono or Gecko
# prompts, and the wineserver left running so that each test's processes start fast.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix in the build tree}"
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
fi
# With no window manager under Xvfb, Wine draws captions itself only when told to, and a
# message box must show its caption (and take key presses) like on a desktop.
stamp="$WINEPREFIX/.launcher-tests-configured"
if [ ! -f "$stamp" ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    touch "$stamp"
fi
wineserver -w
echo "Wine prefix ready: $WINEPREFIX"
