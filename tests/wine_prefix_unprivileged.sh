#!/usr/bin/env bash
# Sets up (set-up) or stops (stop) the Wine prefix in which the permission cases run the launcher
# as an unprivileged user; the one description of that user. As root, Wine writes through
# read-only files and folder modes, so root runs those cases as uid/gid 65534 (nobody), in a
# prefix and a HOME of that user's own. They lie in UNPRIVILEGED_DIR, a folder outside the clone
# (the clone may lie below a folder that others cannot pass, a home folder of mode 0700, say).
# Set-up writes the commands the tests use into its `bin`: `as-user` (any command as that user,
# with its prefix and HOME), and `wine` and `wineserver` through it, for the tests to put first
# in PATH; or `unavailable`, saying why there is no such user here. `as-user` comes last, once
# the prefix is ready. With UNPRIVILEGED_TEMPLATE naming such a folder set up already, the
# prefix is a copy of that one's.
set -euo pipefail
: "${UNPRIVILEGED_DIR:?names the folder of the unprivileged user, outside the clone}"
. "$(dirname "$0")/wine_env.sh"
id=65534
prefix=$UNPRIVILEGED_DIR/wineprefix
home=$UNPRIVILEGED_DIR/home
bin=$UNPRIVILEGED_DIR/bin
switch=(setpriv --reuid=$id --regid=$id --clear-groups
        env -u XDG_RUNTIME_DIR HOME="$home" USER=nobody LOGNAME=nobody WINEPREFIX="$prefix")

# Says why, also to the tests, which skip those cases with the reason (or fail them under CI).
unavailable() {
    echo "Cannot run Wine as uid $id: $1" | tee "$bin/unavailable"
    exit 0
}

# write_command <name> <what it does> <command...>: bin/<name>, which runs the command with the
# arguments it is given.
write_command() {
    local name=$1 what=$2
    shift 2
    printf '#!/bin/sh\n# %s.\nexec %s"$@"\n' "$what" "$(printf '%q ' "$@")" >"$bin/$name.new"
    chmod 755 "$bin/$name.new"
    mv "$bin/$name.new" "$bin/$name"
}

case "${1:-}" in
set-up)
    # Root's, open to pass through and read; the folders below are that user's.
    mkdir -p "$bin"
    chmod 755 "$(dirname "$UNPRIVILEGED_DIR")" "$UNPRIVILEGED_DIR" "$bin"
    rm -f "$bin/unavailable" "$bin/as-user"
    if [ "$(id -u)" -ne 0 ]; then
        unavailable "the tests do not run as root"
    fi
    if ! "${switch[@]}" true 2>/dev/null; then
        unavailable "setpriv cannot switch to it here"
    fi
    # Every folder down to that user's own must let it through.
    folder=""
    IFS=/ read -ra parts <<<"${UNPRIVILEGED_DIR#/}"
    for part in "${parts[@]}"; do
        folder="$folder/$part"
        if ! "${switch[@]}" test -x "$folder"; then
            unavailable "it cannot pass through $folder"
        fi
    done
    mkdir -p "$prefix" "$home"
    chown $id:$id "$prefix" "$home"
    for command in wine wineserver; do
        write_command "$command" "$command as uid $id, in its own prefix" "$bin/as-user" "$(command -v $command)"
    done
    # That user runs the set-up from a copy here, in a folder of its own: it may not reach the clone.
    cp "$(dirname "$0")/wine_prefix_init.sh" "$(dirname "$0")/wine_env.sh" "$bin/"
    template=()
    if [ -n "${UNPRIVILEGED_TEMPLATE:-}" ]; then
        template=(WINE_PREFIX_TEMPLATE="$UNPRIVILEGED_TEMPLATE/wineprefix")
    fi
    cd "$home"
    "${switch[@]}" "${template[@]}" "$bin/wine_prefix_init.sh"
    write_command as-user "a command as uid $id, with its own prefix and HOME" "${switch[@]}"
    ;;
stop)
    # End that user's wineserver, and with it anything a test left running under it.
    if [ -f "$prefix/$WINE_PREFIX_STAMP" ]; then
        "${switch[@]}" wineserver -k 2>/dev/null || true
    fi
    echo "Wine stopped for uid $id."
    ;;
*)
    echo "usage: $0 set-up|stop" >&2
    exit 2
    ;;
esac
