#!/usr/bin/env bash
# Makes a Wine prefix ready for the tests: created once, with no Mono or Gecko prompts. With
# WINE_PREFIX_TEMPLATE naming a prefix made ready already, a copy of that one (it takes a
# fraction of a second where wineboot takes seconds, and gives the same prefix).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix to set up}"
. "$(dirname "$0")/wine_env.sh"
stamp="$WINEPREFIX/.launcher-tests-configured"
if [ ! -f "$stamp" ]; then
    mkdir -p "$WINEPREFIX"
    if [ -n "${WINE_PREFIX_TEMPLATE:-}" ]; then
        if [ ! -f "$WINE_PREFIX_TEMPLATE/.launcher-tests-configured" ]; then
            echo "no Wine prefix made ready at $WINE_PREFIX_TEMPLATE" >&2
            exit 1
        fi
        # Into the folder (which may be made for another user to write in); the stamp last, so
        # that an interrupted copy is made again. Wine's own programs, libraries and tables,
        # nearly all of the 600 MB, are only ever read: they are hard links to the template's.
        # Every other file (the registry above all, which Wine rewrites) is a copy of its own.
        cd "$WINE_PREFIX_TEMPLATE"
        if ! find . -mindepth 1 -maxdepth 1 ! -name "${stamp##*/}" \
                -exec cp -a --link -t "$WINEPREFIX" {} + 2>/dev/null; then
            # No hard links here (another file system, say): copies of everything, made afresh,
            # for a copy onto a hard link would write into the template's file.
            find "$WINEPREFIX" -mindepth 1 -delete
            find . -mindepth 1 -maxdepth 1 ! -name "${stamp##*/}" -exec cp -a -t "$WINEPREFIX" {} +
        fi
        find . -type f ! -name "${stamp##*/}" ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.nls' \
            -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.ocx' -o -iname '*.acm' -o -iname '*.cpl' \
            -o -iname '*.msstyles' -o -iname '*.tlb' -o -iname '*.ax' -o -iname '*.ttf' \) \
            -exec cp -a --remove-destination {} "$WINEPREFIX/{}" \;
        touch "$stamp"
    else
        wineboot --init >/dev/null 2>&1
        # With no window manager under Xvfb, Wine draws captions itself only when told to, and a
        # message box must show its caption (and take key presses) as on a desktop.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
        # Let the set-up's processes finish before the first test starts.
        wineserver -w
        touch "$stamp"
    fi
fi
echo "Wine prefix ready: $WINEPREFIX"
