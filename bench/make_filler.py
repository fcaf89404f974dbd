#!/usr/bin/env python3
"""Writes the big main program entries of the benchmark launchers: a pattern of --size bytes,
after the bytes of --prefix when given (a program with that much appended still runs)."""
import argparse
import os

parser = argparse.ArgumentParser()
parser.add_argument("--size", type=int, required=True)
parser.add_argument("--prefix")
parser.add_argument("--output", required=True)
args = parser.parse_args()

# Not zeros, so that no file system or copy can take a shortcut over the bytes.
block = bytes((i * 31 + (i >> 8)) & 0xFF for i in range(1 << 16))
temporary = args.output + ".part"
with open(temporary, "wb") as out:
    if args.prefix:
        with open(args.prefix, "rb") as program:
            out.write(program.read())
    left = args.size
    while left > 0:
        out.write(block[:left])
        left -= len(block)
os.replace(temporary, args.output)
