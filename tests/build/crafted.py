"""Crafted inputs for the build checks: PE files with a resource section of our choosing and
.ico files, made byte by byte so that each shows one fault (no binaries are kept)."""
import os
import struct
import subprocess

SECTION_ADDRESS = 0x1000
SECTION_OFFSET = 0x200
RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def throwaway_signer(folder, password):
    """A self-signed code-signing certificate valid for two days and its key, encrypted with
    `password` (None: not encrypted), as PEM files in `folder`."""
    cert, key = folder / "cert.pem", folder / "key.pem"
    secret = ["-passout", "env:LAUNCHER_SIGN_PASSWORD"] if password is not None else ["-noenc"]
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-sha256", "-days", "2",
                    "-subj", "/CN=Throwaway Publisher", "-addext", "extendedKeyUsage=codeSigning",
                    "-keyout", str(key), "-out", str(cert), *secret],
                   env=dict(os.environ, LAUNCHER_SIGN_PASSWORD=password or ""), capture_output=True, check=True)
    return cert, key


def ico(*images, count=None):
    """An .ico file of (size, data) or (size, bits, data) images (32 bits unless given); the
    data need not be a real bitmap. `count` overrides the count in its header."""
    images = [(image[0], 32, image[1]) if len(image) == 2 else image for image in images]
    out = struct.pack("<HHH", 0, 1, len(images) if count is None else count)
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def icon_group(*images):
    """An RT_GROUP_ICON resource: (size, image id) entries."""
    out = struct.pack("<HHH", 0, 1, len(images))
    for size, image_id in images:
        out += struct.pack("<BBBBHHIH", size, size, 0, 0, 1, 32, 0, image_id)
    return out


def resource_tree(tree):
    """The resource section's bytes for {type: {name: {language: data}}}, numbered ids only."""
    directories, blobs = [], []

    # Directories first, each level after the one above, then the data entries, then the data.
    def layout(level):
        directory = [(key, value) for key, value in sorted(level.items())]
        directories.append(directory)
        return len(directories) - 1
    order = [layout(tree)]
    index = 0
    while index < len(order):
        for _, value in directories[order[index]]:
            if isinstance(value, dict):
                order.append(layout(value))
        index += 1
    offsets, position = {}, 0
    for number in order:
        offsets[number] = position
        position += 16 + 8 * len(directories[number])
    out = bytearray()
    children = iter(order[1:])
    data_entries = []
    for number in order:
        directory = directories[number]
        out += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, len(directory))
        for key, value in directory:
            if isinstance(value, dict):
                out += struct.pack("<II", key, 0x80000000 | offsets[next(children)])
            else:
                out += struct.pack("<II", key, position + 16 * len(data_entries))
                data_entries.append(value)
    # Equal data are stored once, every entry that holds them pointing there, as a linker may.
    data_start = position + 16 * len(data_entries)
    stored, size = {}, 0
    for data in data_entries:
        if data not in stored:
            stored[data] = size
            blobs.append(data + bytes(-len(data) % 4))
            size += len(blobs[-1])
        out += struct.pack("<IIII", SECTION_ADDRESS + data_start + stored[data], len(data), 0, 0)
    return bytes(out) + b"".join(blobs)


def shared_directories(count):
    """A resource section of three directories of `count` entries each, every entry pointing at
    the next directory (the last at one data entry): count**3 paths through 3 directories."""
    size = 16 + 8 * count
    out = bytearray()
    for level in range(3):
        out += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, count)
        target = 0x80000000 | (size * (level + 1)) if level < 2 else size * 3
        for i in range(count):
            out += struct.pack("<II", i + 1, target)
    out += struct.pack("<IIII", SECTION_ADDRESS + size * 3 + 16, 4, 0, 0) + b"DATA"
    return bytes(out)


def many_entries(count):
    """A resource section whose root directory claims `count` numbered entries, far more than
    the section holds."""
    return struct.pack("<IIHHHH", 0, 0, 0, 0, count // 2, count - count // 2) + bytes(64)


def pe(resources=b"", certificate=None, dll=False, directories=None):
    """A 32-bit PE file with one section, .rsrc, holding `resources` (a program, or with `dll`
    a library); with `certificate` = (offset, size) it declares a certificate table there, and
    `directories` ({slot: (address, size)}) declare other data directories."""
    raw_size = (len(resources) + 0x1FF) // 0x200 * 0x200
    dos = b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40)
    file_header = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 0xE0, 0x2102 if dll else 0x102)
    declared = dict(directories or {})
    directories = [(0, 0)] * 16
    if resources:
        directories[2] = (SECTION_ADDRESS, len(resources))
    if certificate:
        directories[4] = certificate
    for slot, directory in declared.items():
        directories[slot] = directory
    image_size = SECTION_ADDRESS + (len(resources) + 0xFFF) // 0x1000 * 0x1000
    optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10B, 2, 0, 0, raw_size, 0, 0, 0, 0, 0x400000,
                           0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, image_size, SECTION_OFFSET, 0, 2, 0,
                           0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += b"".join(struct.pack("<II", *d) for d in directories)
    section = struct.pack("<8sIIIIIIHHI", b".rsrc", max(len(resources), 1), SECTION_ADDRESS, raw_size,
                          SECTION_OFFSET, 0, 0, 0, 0, 0x40000040)
    headers = dos + b"PE\0\0" + file_header + optional + section
    return headers + bytes(SECTION_OFFSET - len(headers)) + resources + bytes(raw_size - len(resources))


def with_certificate_past_the_end(data, size=0x100):
    """`data` (a PE file) declaring a certificate table that begins at its end."""
    pe_offset = struct.unpack_from("<I", data, 0x3C)[0]
    out = bytearray(data)
    struct.pack_into("<II", out, pe_offset + 24 + 96 + 8 * 4, len(data), size)
    return bytes(out)


def patched(data, machine=None, magic=None):
    """`data` (a PE file) with another machine in its file header or magic in its optional header."""
    pe_offset = struct.unpack_from("<I", data, 0x3C)[0]
    out = bytearray(data)
    if machine is not None:
        struct.pack_into("<H", out, pe_offset + 4, machine)
    if magic is not None:
        struct.pack_into("<H", out, pe_offset + 24, magic)
    return bytes(out)
