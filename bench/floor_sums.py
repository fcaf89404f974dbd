#!/usr/bin/env python3
"""Writes the floor's header of expected entry sums: `#define FLOOR_SUM_<NAME> 0x...u`, the
XXH32 (seed 0) of each file given as NAME=FILE. The sums come from the system's libxxhash (the
library behind the xxhash.h the floor is built with), read piece by piece, so that a 512 MiB
entry needs no module beyond Python's own."""
import ctypes
import ctypes.util
import sys

PIECE = 1 << 20


def library():
    for name in (ctypes.util.find_library("xxhash"), "libxxhash.so.0"):
        if name:
            try:
                return ctypes.CDLL(name)
            except OSError:
                pass
    sys.exit("floor_sums.py: no libxxhash (Debian: libxxhash-dev)")


def xxh32(xxhash, path):
    xxhash.XXH32_createState.restype = ctypes.c_void_p
    xxhash.XXH32_update.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    xxhash.XXH32_digest.argtypes = [ctypes.c_void_p]
    xxhash.XXH32_digest.restype = ctypes.c_uint32
    xxhash.XXH32_reset.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
    xxhash.XXH32_freeState.argtypes = [ctypes.c_void_p]
    state = xxhash.XXH32_createState()
    xxhash.XXH32_reset(state, 0)
    with open(path, "rb") as source:
        while True:
            piece = source.read(PIECE)
            if not piece:
                break
            xxhash.XXH32_update(state, piece, len(piece))
    digest = xxhash.XXH32_digest(state)
    xxhash.XXH32_freeState(state)
    return digest


def main():
    output, pairs = sys.argv[1], sys.argv[2:]
    xxhash = library()
    lines = ["/* Written by floor_sums.py: the XXH32 of each entry. */"]
    for pair in pairs:
        name, path = pair.split("=", 1)
        lines.append("#define FLOOR_SUM_%s 0x%08Xu" % (name, xxh32(xxhash, path)))
    with open(output, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
