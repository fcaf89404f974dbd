#!/usr/bin/env python3
"""Writes the language-name entry: the name in the target ANSI code page and one NUL.

With --check only, it tells whether the name can be the language file's name on the target
machines (exit status 1 if not, with the reason): the code page must hold it, and the
launcher's own rule for the name, run by the host-built checker given with --checker, must
take it. The configure step thus refuses such a name early and clearly.
"""
import argparse
import os
import subprocess
import sys


def codec_of(code_page: str) -> str:
    codec = "cp" + code_page
    try:
        "".encode(codec)
    except LookupError:
        raise SystemExit(f"code page {code_page} is not known")
    return codec


def encode(name: str, code_page: str) -> bytes:
    codec = codec_of(code_page)
    try:
        data = name.encode(codec)
    except UnicodeEncodeError:
        raise SystemExit(f"the language name {name!r} cannot be written in code page {code_page}")
    if b"\0" in data:
        raise SystemExit("the language name must not hold a NUL")
    return data + b"\0"


def lead_bytes(code_page: str) -> bytes:
    """The bytes that begin a double-byte character in the code page: alone they are no
    character, followed by a trail byte they are one."""
    codec = codec_of(code_page)
    found = bytearray()
    for byte in range(0x80, 0x100):
        try:
            bytes([byte]).decode(codec)
            continue
        except UnicodeDecodeError:
            pass
        for trail in range(0x40, 0xFF):
            try:
                bytes([byte, trail]).decode(codec)
            except UnicodeDecodeError:
                continue
            found.append(byte)
            break
    return bytes(found)


def superscript_digits(code_page: str) -> list:
    """The characters one, two and three in superscript as the code page writes them, those it
    holds: the system takes them for digits in the device names COM and LPT."""
    found = []
    for character in "\u00b9\u00b2\u00b3":
        try:
            found.append(character.encode(codec_of(code_page)))
        except UnicodeEncodeError:
            pass
    return found


def check(name: str, code_page: str, checker: str) -> None:
    data = encode(name, code_page)[:-1]
    done = subprocess.run([checker, data.hex(), lead_bytes(code_page).hex(),
                           *(digit.hex() for digit in superscript_digits(code_page))],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"the language name {name!r} {done.stdout.strip() or done.stderr.strip()}: "
                         "it must be one plain file name")


def main() -> int:
    parser = argparse.ArgumentParser()
    names = parser.add_mutually_exclusive_group(required=True)
    names.add_argument("--name", help="the name")
    names.add_argument("--name-hex", help="the name's UTF-8 bytes in hexadecimal")
    parser.add_argument("--code-page", required=True)
    parser.add_argument("--output")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--checker", help="the host-built language name checker, with --check")
    args = parser.parse_args()
    if args.name_hex is not None:
        try:
            args.name = bytes.fromhex(args.name_hex).decode("utf-8")
        except ValueError:
            raise SystemExit("the language name is not UTF-8 text")
    if args.check:
        encode(args.name, args.code_page)
        if args.checker:
            check(args.name, args.code_page, args.checker)
        return 0
    data = encode(args.name, args.code_page)
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "wb") as out:
        out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
