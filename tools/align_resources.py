#!/usr/bin/env python3
"""Moves the resource section of a PE file to a page-aligned file offset, in place.

Wine maps an image's section straight from the file only when its raw data starts on a page
boundary; any other section it reads into private memory at load. The payload lives in the
resource section, so without this a large payload would be copied into the launcher's memory
and held there while the main program runs. Only file offsets change: the section's address
in memory, and so every resource's address, stays as the linker made it.
"""
import struct
import sys

PAGE = 4096


def align_resources(path):
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit(f"{path}: not a PE file")
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    headers = [table + 40 * i for i in range(sections)]
    resources = [h for h in headers if data[h:h + 8].rstrip(b"\0") == b".rsrc"]
    if not resources:
        raise SystemExit(f"{path}: no resource section")
    start = struct.unpack_from("<I", data, resources[0] + 20)[0]
    padding = -start % PAGE
    if padding == 0:
        return 0
    for header in headers:
        raw = struct.unpack_from("<I", data, header + 20)[0]
        if raw >= start:
            struct.pack_into("<I", data, header + 20, raw + padding)
    # A checksum, if the linker wrote one, no longer holds; Windows checks it only for drivers.
    struct.pack_into("<I", data, pe + 24 + 64, 0)
    data[start:start] = bytes(padding)
    open(path, "wb").write(data)
    return padding


if __name__ == "__main__":
    for name in sys.argv[1:]:
        align_resources(name)
