#!/usr/bin/env bash
# Installs what the build and the tests need from Debian. Safe to run again: it only installs
# what is missing. Uses sudo when not run as root.
set -euo pipefail

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

packages=(
    cmake make g++ python3 googletest libgtest-dev   # host build and unit tests
    libxxhash-dev                                    # xxhash.h: the store entries' checksum
    git                                              # the build checks copy the checkout's files
    mingw-w64                                        # the i686 Windows cross toolchain
    wine wine32:i386                                 # 32-bit Windows programs under Wine
    xvfb xdotool x11-utils imagemagick               # message boxes: display, keys, state, shots
    icoutils                                         # resource listings (wrestool)
    osslsigncode openssl                             # Authenticode signing, throwaway keys
    locales                                          # a double-byte locale for Wine's code page
)

added_architecture=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    added_architecture=1
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -gt 0 ] || [ "$added_architecture" -eq 1 ]; then
    echo "Installing: ${missing[*]:-(package lists only)}"
    $sudo apt-get update -qq
    if [ "${#missing[@]}" -gt 0 ]; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
fi
# Wine takes its ANSI code page from the locale; the tests run the launcher under code page 936.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    grep -qx 'zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null \
        || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
fi
echo "Set-up complete."
