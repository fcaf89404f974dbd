#!/usr/bin/env python3
"""Writes the language-name entry: the name in the target ANSI code page and one NUL.

With --check only, it tells whether the code page can hold the name (exit status 1 if not),
so that the configure step can refuse such a name early and clearly.
"""
import argparse
import os
import sys


def encode(name: str, code_page: str) -> bytes:
    codec = "cp" + code_page
    try:
        "".encode(codec)
    except LookupError:
        raise SystemExit(f"code page {code_page} is not known")
    try:
        data = name.encode(codec)
    except UnicodeEncodeError:
        raise SystemExit(f"the language name {name!r} cannot be written in code page {code_page}")
    if b"\0" in data or not data:
        raise SystemExit("the language name must be a non-empty text without NUL")
    return data + b"\0"


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", required=True, help="the name, in UTF-8")
    parser.add_argument("--code-page", required=True)
    parser.add_argument("--output")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    data = encode(args.name, args.code_page)
    if not args.check:
        os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
        with open(args.output, "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
