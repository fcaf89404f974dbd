#!/usr/bin/env bash
# Sets up (set-up) or stops (stop) the Wine prefix in which the permission cases run the launcher
# as an unprivileged user. As root, Wine writes through read-only files and folder modes, so root
# runs those cases as uid/gid 65534 (nobody), in a prefix and a HOME of that user's own inside the
# build tree. Set-up also writes `wine` and `wineserver` commands that switch to that user, for
# the tests to put first in PATH.
set -euo pipefail
: "${UNPRIVILEGED_WINEPREFIX:?names the unprivileged user's Wine prefix in the build tree}"
: "${UNPRIVILEGED_HOME:?names that user's HOME in the build tree}"
: "${UNPRIVILEGED_BIN:?names the folder for the commands that switch to that user}"
id=65534
switch=(setpriv --reuid=$id --regid=$id --clear-groups
        env -u XDG_RUNTIME_DIR HOME="$UNPRIVILEGED_HOME" USER=nobody LOGNAME=nobody
        WINEPREFIX="$UNPRIVILEGED_WINEPREFIX")

# Says why, also to the tests, which skip those cases with the reason (or fail them under CI).
unavailable() {
    echo "Cannot run Wine as uid $id: $1" | tee "$UNPRIVILEGED_BIN/unavailable"
    exit 0
}

case "${1:-}" in
set-up)
    mkdir -p "$UNPRIVILEGED_BIN"
    rm -f "$UNPRIVILEGED_BIN/unavailable"
    if [ "$(id -u)" -ne 0 ]; then
        unavailable "the tests do not run as root"
    fi
    if ! "${switch[@]}" true 2>/dev/null; then
        unavailable "setpriv cannot switch to it here"
    fi
    # Every folder down to the build tree must let that user through.
    folder=""
    IFS=/ read -ra parts <<<"${UNPRIVILEGED_WINEPREFIX#/}"
    for part in "${parts[@]:0:${#parts[@]}-1}"; do
        folder="$folder/$part"
        if ! "${switch[@]}" test -x "$folder"; then
            unavailable "it cannot pass through $folder"
        fi
    done
    mkdir -p "$UNPRIVILEGED_WINEPREFIX" "$UNPRIVILEGED_HOME"
    chown $id:$id "$UNPRIVILEGED_WINEPREFIX" "$UNPRIVILEGED_HOME"
    for command in wine wineserver; do
        target=$(command -v $command)
        printf '#!/bin/sh\n# %s as uid %s, in its own prefix.\nexec %s %s "$@"\n' \
            "$command" "$id" "$(printf '%q ' "${switch[@]}")" "$target" \
            >"$UNPRIVILEGED_BIN/$command.new"
        chmod 755 "$UNPRIVILEGED_BIN/$command.new"
        mv "$UNPRIVILEGED_BIN/$command.new" "$UNPRIVILEGED_BIN/$command"
    done
    "${switch[@]}" "$(dirname "$0")/wine_prefix_init.sh"
    ;;
stop)
    # End that user's wineserver, and with it anything a test left running under it.
    if [ -f "$UNPRIVILEGED_WINEPREFIX/.launcher-tests-configured" ]; then
        "${switch[@]}" wineserver -k 2>/dev/null || true
    fi
    echo "Wine stopped for uid $id."
    ;;
*)
    echo "usage: $0 set-up|stop" >&2
    exit 2
    ;;
esac
