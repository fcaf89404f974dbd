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

from pe_resources import PEError, pe_headers, pe_sections

PAGE = 4096


def align_resources(path):
    data = bytearray(open(path, "rb").read())
    try:
        pe, _, _, _ = pe_headers(data)
        sections = pe_sections(data)
    except PEError as error:
        raise SystemExit(f"{path}: {error}")
    resources = [section for section in sections if section.name == ".rsrc"]
    if not resources:
        raise SystemExit(f"{path}: no resource section")
    start = resources[0].raw_pointer
    padding = -start % PAGE
    if padding == 0:
        return 0
    for section in sections:
        if section.raw_pointer >= start:
            struct.pack_into("<I", data, section.header + 20, section.raw_pointer + padding)
    # A checksum, if the linker wrote one, no longer holds; Windows checks it only for drivers.
    struct.pack_into("<I", data, pe + 24 + 64, 0)
    data[start:start] = bytes(padding)
    open(path, "wb").write(data)
    return padding


if __name__ == "__main__":
    for name in sys.argv[1:]:
        align_resources(name)
