#!/usr/bin/env bash
# Sets up (set-up) or stops (stop) the Wine prefix in which the permission cases run the launcher
# as an unprivileged user. As root, Wine writes through read-only files and folder modes, so root
# runs those cases as uid/gid 65534 (nobody), in a prefix and a HOME of that user's own inside the
# build tree. Set-up also writes `wine` and `wineserver` commands that switch to that user, for
# the tests to put first in PATH. When that cannot be done (not root), it says why and the tests
# skip those cases with that reason, or fail them under CI.
set -euo pipefail
: "${UNPRIVILEGED_WINEPREFIX:?names the unprivileged user's Wine prefix in the build tree}"
: "${UNPRIVILEGED_HOME:?names that user's HOME in the build tree}"
: "${UNPRIVILEGED_BIN:?names the folder for the commands that switch to that user}"
id=65534
switch=(setpriv --reuid=$id --regid=$id --clear-groups
        env -u XDG_RUNTIME_DIR HOME="$UNPRIVILEGED_HOME" USER=nobody LOGNAME=nobody
        WINEPREFIX="$UNPRIVILEGED_WINEPREFIX")

unavailable() {
    echo "Cannot run Wine as uid $id: $1"
    exit 0
}

case "${1:-}" in
set-up)
    if [ "$(id -u)" -ne 0 ]; then
        unavailable "the tests do not run as root"
    fi
    if ! "${switch[@]}" true 2>/dev/null; then
        unavailable "setpriv cannot switch to it here"
    fi
    # Every folder above the build tree must let that user through.
    folder=$(dirname "$UNPRIVILEGED_WINEPREFIX")
    while [ "$folder" != / ]; do
        if ! "${switch[@]}" test -x "$folder"; then
            unavailable "it cannot pass through $folder"
        fi
        folder=$(dirname "$folder")
    done
    mkdir -p "$UNPRIVILEGED_WINEPREFIX" "$UNPRIVILEGED_HOME" "$UNPRIVILEGED_BIN"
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
