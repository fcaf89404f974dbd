#!/usr/bin/env bash
# Makes the build tree's Wine prefix ready for the tests: created once, with no Mono or Gecko
# prompts.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix in the build tree}"
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
stamp="$WINEPREFIX/.launcher-tests-configured"
if [ ! -f "$stamp" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    # With no window manager under Xvfb, Wine draws captions itself only when told to, and a
    # message box must show its caption (and take key presses) as on a desktop.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    # Let the set-up's processes finish before the first test starts.
    wineserver -w
    touch "$stamp"
fi
echo "Wine prefix ready: $WINEPREFIX"
