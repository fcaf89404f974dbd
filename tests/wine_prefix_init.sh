#!/usr/bin/env bash
# Makes a Wine prefix ready for the tests: created once, with no Mono or Gecko prompts. With
# WINE_PREFIX_TEMPLATE naming a prefix made ready already, a copy of that one (it takes a
# fraction of a second where wineboot takes seconds, and gives the same prefix).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix to set up}"
. "$(dirname "$0")/wine_env.sh"
stamp="$WINEPREFIX/$WINE_PREFIX_STAMP"
# The stamp holds the settings below; a prefix made with others is made again.
settings="X11 Driver: Decorated=N Managed=N"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" != "$settings" ]; then
    wineserver -k 2>/dev/null || true
    find "$WINEPREFIX" -mindepth 1 -delete
fi
if [ ! -f "$stamp" ]; then
    mkdir -p "$WINEPREFIX"
    if [ -n "${WINE_PREFIX_TEMPLATE:-}" ]; then
        if [ "$(cat "$WINE_PREFIX_TEMPLATE/$WINE_PREFIX_STAMP" 2>/dev/null)" != "$settings" ]; then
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
        echo "$settings" >"$stamp"
    else
        wineboot --init >/dev/null 2>&1
        # No window manager runs under Xvfb. Wine draws captions itself only when told to, and a
        # message box must show its caption as on a desktop. Left to a window manager, Wine 8
        # waits 2 s for one to take each closed window away (every run that ends in a box took
        # that long), and gives a new window no keyboard focus; placing its windows itself, it
        # gives an active box the focus and takes a closed one away at once.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        # Let the set-up's processes finish before the first test starts.
        wineserver -w
        echo "$settings" >"$stamp"
    fi
fi
echo "Wine prefix ready: $WINEPREFIX"
