#!/usr/bin/env python3
"""Reads a PE file's resources, and makes the launcher's face from the main program's.

The launcher shows its users the packaged program's icon and version strings, so that it looks
like that program in Explorer and in the file properties. This reads them straight from the
main program file (no Windows needed at build time) and writes:

- `--icon-output`: an .ico file with the images of the program's first icon group (the
  first in the resource directory's order: named groups before numbered ones, and of a group
  its first language), each image once and at most MAX_ICON_IMAGES, else the drawn fallback
  icon;
- `--version-output`: the binary version resource (VS_VERSIONINFO) of the launcher.

`check FILE` only reads the file, and says on stderr why a file cannot be read (on stdout,
what the face takes instead of a part that cannot serve); `check --icon FILE` does the same for
an .ico file, and `check-settings` for the product name and version that the publisher sets.
`check-payload` checks the size of the launcher the payload makes, the main program as `check`
does, then what it and the libraries are (a program and libraries, for machines that match),
the names the libraries' export directories give them, and that they export what the main
program and each other import from them (errors on stderr, warnings on stdout, each a whole
message).
Every input gives a result and an exit status, never a traceback.
"""
import argparse
import mmap
import os
import re
import shutil
import struct
import sys
from typing import NamedTuple, Optional, Union

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16

FIXED_SIGNATURE = 0xFEEF04BD
VOS_NT_WINDOWS32 = 0x00040004
VFT_APP = 1
DEFAULT_TABLE = "040904b0"  # U.S. English, Unicode

RESOURCE_TABLE_SLOT = 2
CERTIFICATE_TABLE_SLOT = 4
# Far more resources than any program carries. Each directory is read once, so together with
# this the walk ends soon on any file, however its directories point at each other.
MAX_RESOURCE_ENTRIES = 1 << 16
# Far more images than any icon has (real ones hold fewer than 30: sizes from 16 to 256 pixels
# in a few colour depths), and few enough that the launcher's icon stays small.
MAX_ICON_IMAGES = 64
# The bytes of the images the launcher's icon may hold: a real icon's 256-pixel images take a
# few hundred KB at most uncompressed, and the face must never make the launcher much larger.
MAX_ICON_BYTES = 1 << 20

# Every length in a version resource is a 16-bit count of bytes, the whole resource's too. Each
# of its seven strings may take this many UTF-16 units, so that all of them at once still fit.
MAX_VERSION_STRING = 4000
DESCRIPTION_SUFFIX = " Portable"
# The main program's strings that the launcher shows as its own.
TAKEN_STRINGS = ("ProductName", "CompanyName", "LegalCopyright", "FileVersion", "ProductVersion")


class PEError(ValueError):
    """A file that is no PE file, or one cut short."""


class Resource(NamedTuple):
    type: Union[int, str]
    name: Union[int, str]
    language: int
    data: bytes
    offset: int = -1  # of its data in the file (-1: not known); entries may share their data


class Version(NamedTuple):
    file_version: Optional[tuple]      # four numbers from VS_FIXEDFILEINFO
    product_version: Optional[tuple]
    table: str                         # the first string table's key, e.g. "040904b0"
    strings: dict


def _unpack(fmt, data, offset, what):
    if offset < 0 or offset + struct.calcsize(fmt) > len(data):
        raise PEError("truncated: the file ends inside its " + what)
    return struct.unpack_from(fmt, data, offset)


class Section(NamedTuple):
    name: str
    header: int  # the file offset of its section header
    virtual_size: int
    virtual_address: int
    raw_size: int
    raw_pointer: int


def pe_headers(data):
    """The file offsets of the PE header, its optional header and the section table, and the
    number of sections."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        raise PEError("not a PE file: no MZ header")
    (pe,) = _unpack("<I", data, 0x3C, "DOS header")
    if pe + 4 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        raise PEError("not a PE file: no PE signature" if pe + 4 <= len(data)
                      else "truncated: the file ends before its PE header")
    sections, optional_size = _unpack("<2xH12xH2x", data, pe + 4, "file header")
    return pe, pe + 24, pe + 24 + optional_size, sections


def pe_sections(data):
    """The sections of a PE file, each one's raw data within the file."""
    _, _, table, count = pe_headers(data)
    sections = []
    for i in range(count):
        name, *span = _unpack("<8sIIII", data, table + 40 * i, "section table")
        section = Section(name.rstrip(b"\0").decode("latin-1"), table + 40 * i, *span)
        # The loader maps every section's raw data: a file cut inside one can never start.
        if section.raw_size and section.raw_pointer + section.raw_size > len(data):
            raise PEError("truncated: the file ends inside its section %s (it needs %d bytes, the file has %d)"
                          % (section.name, section.raw_pointer + section.raw_size, len(data)))
        sections.append(section)
    return sections


MACHINE_I386 = 0x14C
MACHINES = {MACHINE_I386: "i386 (32-bit x86)", 0x8664: "AMD64 (64-bit x86)", 0xAA64: "ARM64",
            0x1C4: "ARM (32-bit)", 0x200: "IA-64"}
# The machines a Windows that runs the launcher can start, each with its optional header's form.
STARTABLE_MACHINES = {MACHINE_I386: 0x10B, 0x8664: 0x20B, 0xAA64: 0x20B}
OPTIONAL_HEADERS = {0x10B: "PE32 (32-bit)", 0x20B: "PE32+ (64-bit)"}
IMAGE_FILE_DLL = 0x2000
EXPORT_TABLE_SLOT = 0
IMPORT_TABLE_SLOT = 1
DELAY_IMPORT_TABLE_SLOT = 13
# An ordinal is 16 bits; and far more imports than any program has, so that a crafted table ends.
MAX_EXPORTS = 1 << 16
MAX_IMPORTS = 1 << 16
# Far longer than any name a linker writes (a decorated C++ name takes at most 4096).
MAX_NAME = 4096


def machine_name(machine):
    return MACHINES.get(machine, "machine type 0x%04X" % machine)


def pe_machine(data):
    """The machine type in a PE file's file header."""
    pe, _, _, _ = pe_headers(data)
    return _unpack("<H", data, pe + 4, "file header")[0]


def kind_problem(data, library):
    """Why a PE file cannot serve as a library (`library`) or as the main program, or None:
    a machine that no Windows the launcher runs on starts, an optional header of the other
    width than the machine's, the DLL flag on a program or none on a library."""
    pe, _, _, _ = pe_headers(data)
    machine, characteristics = _unpack("<H16xH", data, pe + 4, "file header")
    data_directories(data)  # refuses an optional header of neither form
    (magic,) = _unpack("<H", data, pe + 24, "optional header")
    if machine not in STARTABLE_MACHINES:
        return ("a file for %s, which no Windows starts that runs the launcher (i386, AMD64 and ARM64 do)"
                % machine_name(machine))
    if STARTABLE_MACHINES[machine] != magic:
        return ("its file header says %s, but its optional header is %s, which that machine's files do not have: "
                "no loader takes it" % (machine_name(machine), OPTIONAL_HEADERS[magic]))
    if library and not characteristics & IMAGE_FILE_DLL:
        return "a program (its file header has no DLL flag), not a library: the main program cannot load it"
    if not library and characteristics & IMAGE_FILE_DLL:
        return "a library (its file header has the DLL flag), not a program: Windows cannot start it"
    return None


def data_directories(data):
    """The file offset of a PE file's data directories and how many it has."""
    _, optional, _, _ = pe_headers(data)
    (magic,) = _unpack("<H", data, optional, "optional header")
    if magic not in (0x10B, 0x20B):
        raise PEError("not a PE file: unknown optional header 0x%X" % magic)
    directories = optional + (96 if magic == 0x10B else 112)
    (count,) = _unpack("<I", data, directories - 4, "optional header")
    return directories, count


def data_directory(data, directories, count, slot):
    """The address and size that data directory `slot` gives; (0, 0) when the file has none."""
    if count <= slot:
        return 0, 0
    return _unpack("<II", data, directories + 8 * slot, "optional header")


def section_offset(sections, data, address, length, what, outside):
    """The file offset of `length` bytes at `address` in the image, which must lie in the raw
    data of one of `sections`: else PEError, saying the file ends inside its `what`, or that
    `outside` lies outside every section."""
    return section_span(sections, data, address, length, what, outside)[0]


def section_span(sections, data, address, length, what, outside):
    """As section_offset, with the file offset where the raw data of that section end."""
    for s in sections:
        if s.virtual_address <= address < s.virtual_address + max(s.virtual_size, s.raw_size):
            offset = s.raw_pointer + address - s.virtual_address
            if offset + length > len(data) or address + length > s.virtual_address + s.raw_size:
                raise PEError("truncated: the file ends inside its " + what)
            return offset, s.raw_pointer + s.raw_size
    raise PEError("damaged: %s lies outside every section" % outside)


def c_string(sections, data, address, what):
    """The NUL-ended name at `address`, which must end within its section and MAX_NAME bytes."""
    start, end = section_span(sections, data, address, 1, what, "a name in its " + what)
    stop = bytes(data[start:min(end, start + MAX_NAME + 1)]).find(b"\0")
    if stop < 0:
        raise PEError("damaged: a name in its %s does not end within %d bytes and its section" % (what, MAX_NAME))
    return bytes(data[start:start + stop]).decode("latin-1")


def export_name(data):
    """The name a PE file's export directory gives it, or None when it has no export directory
    or it cannot be read."""
    try:
        exports = read_exports(data)
    except PEError:
        return None
    return exports.name if exports else None


class Exports(NamedTuple):
    name: Optional[str]  # None: the directory names none
    names: frozenset     # the names of the functions it exports
    ordinals: frozenset  # the ordinals of the functions it exports


def read_exports(data):
    """What a PE file's export directory exports, or None when it has none."""
    rva, size = data_directory(data, *data_directories(data), EXPORT_TABLE_SLOT)
    if rva == 0 or size == 0:
        return None
    sections = pe_sections(data)

    def table(address, count, fmt):
        if count == 0:
            return ()
        offset = section_offset(sections, data, address, struct.calcsize(fmt) * count, "export directory",
                                "the export directory's tables")
        return struct.unpack_from("<%d%s" % (count, fmt), data, offset)
    directory = section_offset(sections, data, rva, 40, "export directory", "the export directory")
    name_rva, base, functions, names, functions_rva, names_rva, ordinals_rva = _unpack(
        "<12xIIIIIII", data, directory, "export directory")
    # An ordinal is 16 bits: a table of more entries is none that a linker wrote.
    if functions > MAX_EXPORTS or names > MAX_EXPORTS:
        raise PEError("damaged: its export directory claims more than %d functions" % MAX_EXPORTS)
    addresses = table(functions_rva, functions, "I")
    # The loader takes an entry of address 0 for no function.
    ordinals = frozenset(base + i for i, address in enumerate(addresses) if address)
    found = set()
    for name, index in zip(table(names_rva, names, "I"), table(ordinals_rva, names, "H")):
        if index < functions and addresses[index]:
            found.add(c_string(sections, data, name, "export directory"))
    own = c_string(sections, data, name_rva, "export directory") if name_rva else None
    return Exports(own or None, frozenset(found), ordinals)


class Imports(NamedTuple):
    library: str      # as the file names it
    functions: tuple  # each a name (str) or an ordinal (int)


def read_imports(data):
    """What a PE file imports, library by library, as its import table and its delay-load
    import table give it (a delay-loaded function that is missing fails at its first call
    rather than at the start, which is no better)."""
    directories, count = data_directories(data)
    _, optional, _, _ = pe_headers(data)
    wide = _unpack("<H", data, optional, "optional header")[0] == 0x20B
    image_base = _unpack("<Q" if wide else "<I", data, optional + (24 if wide else 28), "optional header")[0]
    sections = pe_sections(data)
    entry_format, by_ordinal = ("<Q", 1 << 63) if wide else ("<I", 1 << 31)
    found = []
    total = 0

    def counted():
        # Each descriptor and each function counts, so that a crafted table ends.
        nonlocal total
        total += 1
        if total > MAX_IMPORTS:
            raise PEError("damaged: more than %d imported functions" % MAX_IMPORTS)

    def functions(address, base):
        out = []
        while True:
            offset = section_offset(sections, data, address, struct.calcsize(entry_format), "import table",
                                    "an import lookup table")
            (entry,) = struct.unpack_from(entry_format, data, offset)
            if entry == 0:
                return tuple(out)
            counted()
            if entry & by_ordinal:
                out.append(entry & 0xFFFF)
            else:
                # A hint of two bytes, then the name.
                out.append(c_string(sections, data, ((entry - base) & 0x7FFFFFFF) + 2, "import table"))
            address += struct.calcsize(entry_format)

    # Each table by its slot and the size of one of its descriptors.
    for slot, size in ((IMPORT_TABLE_SLOT, 20), (DELAY_IMPORT_TABLE_SLOT, 32)):
        rva, _ = data_directory(data, directories, count, slot)
        address = rva
        while rva:
            offset = section_offset(sections, data, address, size, "import table", "the import table")
            if slot == IMPORT_TABLE_SLOT:
                lookup, name, thunks = struct.unpack_from("<I8xII", data, offset)
                base = 0
                # As the loader does: no name or no address table ends the list. Without a
                # lookup table the address table names the functions.
                if not name or not thunks:
                    break
                lookup = lookup or thunks
            else:
                attributes, name, lookup = struct.unpack_from("<II8xI", data, offset)
                if not name:
                    break
                # The oldest form gives addresses in the image rather than offsets from its start.
                base = 0 if attributes & 1 else image_base
                name, lookup = (name - base) & 0xFFFFFFFF, (lookup - base) & 0xFFFFFFFF
            found.append(Imports(c_string(sections, data, name, "import table"),
                                 functions(lookup, base) if lookup else ()))
            counted()
            address += size
    return found


def read_resources(data):
    """Every resource of a PE file, in the resource directory's order; their data are views
    into `data`, not copies."""
    directories, count = data_directories(data)
    sections = pe_sections(data)
    # Its "address" is a file offset: the signature lies after the image.
    offset, size = data_directory(data, directories, count, CERTIFICATE_TABLE_SLOT)
    if size and offset + size > len(data):
        raise PEError("truncated: the file ends inside its certificate table (it needs %d bytes, the file has %d)"
                      % (offset + size, len(data)))
    rva, size = data_directory(data, directories, count, RESOURCE_TABLE_SLOT)
    if rva == 0 or size == 0:
        return []

    def file_offset(address, length):
        return section_offset(sections, data, address, length, "resources", "a resource")

    base = file_offset(rva, 16)
    view = memoryview(data)
    read = set()
    total = 0

    def entries(offset):
        nonlocal total
        # A directory reached twice would be walked again below every entry that reaches it.
        if offset in read:
            raise PEError("damaged: a resource directory is reached twice")
        read.add(offset)
        named, numbered = _unpack("<12xHH", data, base + offset, "resource directory")
        total += named + numbered
        if total > MAX_RESOURCE_ENTRIES:
            raise PEError("damaged: more than %d resource directory entries" % MAX_RESOURCE_ENTRIES)
        for i in range(named + numbered):
            name, target = _unpack("<II", data, base + offset + 16 + 8 * i, "resource directory")
            if name & 0x80000000:
                (length,) = _unpack("<H", data, base + (name & 0x7FFFFFFF), "resource names")
                start = base + (name & 0x7FFFFFFF) + 2
                if start + 2 * length > len(data):
                    raise PEError("truncated: the file ends inside its resource names")
                name = bytes(data[start:start + 2 * length]).decode("utf-16-le", "replace")
            yield name, target

    found = []
    for type_, names in entries(0):
        if not names & 0x80000000:
            raise PEError("damaged: a resource type without names")
        for name, languages in entries(names & 0x7FFFFFFF):
            if not languages & 0x80000000:
                raise PEError("damaged: a resource name without languages")
            for language, entry in entries(languages & 0x7FFFFFFF):
                if entry & 0x80000000:
                    raise PEError("damaged: a resource directory nested too deep")
                data_rva, data_size = _unpack("<II", data, base + entry, "resource directory")
                start = file_offset(data_rva, data_size)
                found.append(Resource(type_, name, language, view[start:start + data_size], start))
    return found


def first_icon_group(resources):
    """The images of the first icon group as an .ico file, or None when there is none, and a
    note when the group had to be cut (or None).

    Each image's bytes go in once, however many of the group's entries name it or however many
    icon resources share them, and at most MAX_ICON_IMAGES images: a group of thousands of
    entries that all point at one image would otherwise give a launcher of that many copies.
    """
    groups = [r for r in resources if r.type == RT_GROUP_ICON]
    if not groups:
        return None, None
    group = groups[0]
    icons = {}
    for r in resources:
        # An empty image is none: the group shows the others, or the drawn icon.
        if r.type == RT_ICON and isinstance(r.name, int) and len(r.data):
            # The group's own language first, else the first one found.
            if r.name not in icons or r.language == group.language:
                icons[r.name] = r
    data = bytes(group.data)
    if len(data) < 6:
        raise PEError("damaged: a short icon group")
    (count,) = struct.unpack_from("<H", data, 4)
    if 6 + 14 * count > len(data):
        raise PEError("damaged: a short icon group")
    candidates = []
    for i in range(count):
        (image_id,) = struct.unpack_from("<H", data, 6 + 14 * i + 12)
        icon = icons.get(image_id)
        if icon is not None:
            candidates.append((data[6 + 14 * i:6 + 14 * i + 8], icon.offset, icon.data))
    return bounded_icon(candidates, "its first icon group")


def bounded_icon(candidates, what):
    """An .ico file of (entry head, data offset, data view) images, each image's bytes once and
    at most MAX_ICON_IMAGES of them, or None when there is none; and a note when images were
    left out beyond the bound (or None)."""
    images = []
    # Known images by where their data lie (cheap), then by their bytes.
    spans, contents = set(), set()
    notes = []
    for head, offset, view in candidates:
        if offset >= 0 and (offset, len(view)) in spans:
            continue
        spans.add((offset, len(view)))
        image = bytes(view)
        if image in contents:
            continue
        if len(images) == MAX_ICON_IMAGES:
            notes.append("%s holds more than %d different images, more than any icon needs: the launcher's icon "
                         "takes its first %d" % (what, MAX_ICON_IMAGES, MAX_ICON_IMAGES))
            break
        contents.add(image)
        images.append((head, image))
    total = sum(len(image) for _, image in images)
    if total > MAX_ICON_BYTES:
        # The largest go first (of equal ones the later): the small sizes, which every view
        # shows, stay.
        left_out, size = set(), total
        for index in sorted(range(len(images)), key=lambda i: (len(images[i][1]), i), reverse=True):
            if size <= MAX_ICON_BYTES:
                break
            left_out.add(index)
            size -= len(images[index][1])
        kept = [image for i, image in enumerate(images) if i not in left_out]
        notes.append("the images taken from %s hold %d bytes, more than the %d that the launcher's icon may hold: "
                     "it leaves out the %d largest and keeps %d%s"
                     % (what, total, MAX_ICON_BYTES, len(left_out), len(kept),
                        "" if kept else ": the launcher shows the drawn icon"))
        images = kept
    note = "; ".join(notes) or None
    if not images:
        return None, note
    heads = [struct.pack("<HHH", 0, 1, len(images))]
    offset = 6 + 16 * len(images)
    for head, image in images:
        heads.append(head + struct.pack("<II", len(image), offset))
        offset += len(image)
    return b"".join(heads) + b"".join(image for _, image in images), note


def _nodes(data, start, end):
    """The (key, value, children start, node end) of each version node in data[start:end]."""
    while start + 6 <= end:
        length, _, _ = struct.unpack_from("<HHH", data, start)
        if length < 6:
            return
        node_end = min(start + length, end)
        key_end = start + 6
        while key_end + 2 <= node_end and data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[start + 6:key_end].decode("utf-16-le", "replace")
        value = key_end + 2
        value += -value % 4
        yield key, value, node_end
        start = node_end + (-node_end % 4)


def _text(data, start, end):
    text = data[start:end - (end - start) % 2].decode("utf-16-le", "replace")
    return text.split("\0", 1)[0]


def read_version(resources):
    """The first version resource's numbers and first string table, or None."""
    found = [r for r in resources if r.type == RT_VERSION]
    if not found:
        return None
    # Its length is a 16-bit count: nothing beyond that belongs to it.
    data = bytes(found[0].data[:0xFFFF])
    root = next(_nodes(data, 0, len(data)), None)
    if root is None or root[0] != "VS_VERSION_INFO":
        return None
    _, value, end = root
    file_version = product_version = None
    children = value
    if value + 52 <= end and struct.unpack_from("<I", data, value)[0] == FIXED_SIGNATURE:
        ms, ls, pms, pls = struct.unpack_from("<4I", data, value + 8)
        file_version = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        product_version = (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF)
        children = value + 52
    children += -children % 4
    for key, tables, block_end in _nodes(data, children, end):
        if key != "StringFileInfo":
            continue
        for table, strings_start, table_end in _nodes(data, tables, block_end):
            strings = {name: _text(data, start, string_end)
                       for name, start, string_end in _nodes(data, strings_start, table_end)}
            return Version(file_version, product_version, table.lower(), strings)
    return Version(file_version, product_version, DEFAULT_TABLE, {})


def _node(key, value=b"", text=False, children=()):
    head_key = key.encode("utf-16-le") + b"\0\0"
    body = head_key + bytes(-(6 + len(head_key)) % 4) + value
    if children:
        body += bytes(-(6 + len(body)) % 4)
        for child in children:
            body += child + bytes(-len(child) % 4)
    value_length = len(value) // 2 if text else len(value)
    return struct.pack("<HHH", 6 + len(body), value_length, 1 if text else 0) + body


def version_resource(strings, file_version, product_version, table=DEFAULT_TABLE):
    """A VS_VERSIONINFO resource of an application, with one string table."""
    def packed(numbers):
        a, b, c, d = numbers
        return (a << 16) | b, (c << 16) | d
    fixed = struct.pack("<13I", FIXED_SIGNATURE, 0x10000, *packed(file_version),
                        *packed(product_version), 0x3F, 0, VOS_NT_WINDOWS32, VFT_APP, 0, 0, 0)
    entries = [_node(name, (value + "\0").encode("utf-16-le"), text=True)
               for name, value in strings.items()]
    string_info = _node("StringFileInfo", text=True, children=[_node(table, text=True, children=entries)])
    translation = struct.pack("<HH", int(table[:4], 16), int(table[4:], 16))
    var_info = _node("VarFileInfo", text=True, children=[_node("Translation", translation)])
    return _node("VS_VERSION_INFO", fixed, children=[string_info, var_info])


def version_numbers(text):
    """Four numbers for VS_FIXEDFILEINFO from a version string such as "4.2 beta"."""
    def number(digits):
        # More than five digits is over 0xFFFF anyway, and may be too many for int().
        digits = digits.lstrip("0") or "0"
        return min(int(digits), 0xFFFF) if len(digits) <= 5 else 0xFFFF
    numbers = [number(n) for n in re.findall(r"\d+", text)[:4]]
    return tuple(numbers + [0] * (4 - len(numbers)))


def dotted(numbers):
    return ".".join(str(n) for n in numbers)


def face_strings(version, launcher_name, project_version, product_name=None, product_version=None):
    """The launcher's version strings and numbers: the main program's, else our own.

    Of the program's strings, ProductName, CompanyName, LegalCopyright, ProductVersion and
    FileVersion are taken; a missing version string is made from the program's version
    numbers. Without a product name of its own the program shows ours.
    """
    program = version.strings if version and not too_long_string(version) else {}
    strings = {}
    name = product_name or program.get("ProductName")
    if name:
        strings["ProductName"] = name
        strings["FileDescription"] = name + " Portable"
    else:
        strings["ProductName"] = "Quorvane Portable"
        strings["FileDescription"] = "Quorvane Portable launcher"
    for key in ("CompanyName", "LegalCopyright"):
        if program.get(key):
            strings[key] = program[key]

    def chosen(key, numbers):
        if program.get(key):
            return program[key]
        return dotted(numbers) if numbers else project_version
    file_text = chosen("FileVersion", version.file_version if version else None)
    product_text = product_version or chosen("ProductVersion", version.product_version if version else None)
    strings["FileVersion"] = file_text
    strings["ProductVersion"] = product_text
    strings["OriginalFilename"] = launcher_name

    file_numbers = (version.file_version if version and version.file_version and not product_version
                    else None) or version_numbers(file_text)
    product_numbers = (version.product_version if version and version.product_version
                       and not product_version else None) or version_numbers(product_text)
    table = version.table if version and re.fullmatch(r"[0-9a-f]{8}", version.table) else DEFAULT_TABLE
    return strings, file_numbers, product_numbers, table


def utf16_units(text):
    return len(text.encode("utf-16-le", "surrogatepass")) // 2


def too_long_string(version):
    """The first of the main program's strings that the launcher takes and that would not fit
    in its version resource, or None."""
    for key in TAKEN_STRINGS:
        limit = MAX_VERSION_STRING - (len(DESCRIPTION_SUFFIX) if key == "ProductName" else 0)
        if utf16_units(version.strings.get(key, "")) > limit:
            return key, utf16_units(version.strings[key]), limit
    return None


def setting_problem(name, value):
    """Why a product name or version setting cannot be shown, or None."""
    # C0 and C1 controls (U+0085 is a line break too) and the line and paragraph separators.
    found = re.search("[\x00-\x1f\x7f-\x9f\u2028\u2029]", value)
    if found:
        return ("holds a control character (U+%04X; a line break, a tab, ...), which a version string cannot show"
                % ord(found.group()))
    limit = MAX_VERSION_STRING - (len(DESCRIPTION_SUFFIX) if name == "LAUNCHER_PRODUCT_NAME" else 0)
    if utf16_units(value) > limit:
        return ("takes %d UTF-16 units, more than the %d that fit in the version resource"
                % (utf16_units(value), limit))
    return None


def map_file(path):
    """The file at `path` mapped for reading (a payload file may be large), or b"" when empty."""
    with open(path, "rb") as f:
        size = os.fstat(f.fileno()).st_size
        return mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) if size else b""


def read_main_program(path):
    """The resources of the file at `path`, read from a mapping of it: a main program may be
    large, and only its headers and resources are read."""
    return read_resources(map_file(path))


def make_face(args):
    try:
        resources = read_main_program(args.main_program)
    except PEError:
        # Only a launcher variant of the tests or the benchmark gets here (their "main
        # programs" are not programs); the configured one was checked at configure time.
        resources = []
    if args.icon:
        icon, _ = read_icon(args.icon)
    else:
        try:
            icon, _ = first_icon_group(resources)
        except PEError:
            # The configure step warned: the drawn icon serves.
            icon = None
    if icon is None:
        shutil.copyfile(args.fallback_icon, args.icon_output)
    else:
        with open(args.icon_output, "wb") as f:
            f.write(icon)
    strings, file_numbers, product_numbers, table = face_strings(
        read_version(resources), args.launcher_name, args.project_version,
        args.product_name or None, args.product_version or None)
    with open(args.version_output, "wb") as f:
        f.write(version_resource(strings, file_numbers, product_numbers, table))


def check(path, icon_given=False):
    """Reads what the face is made of (the icon only when no icon is given); raises PEError for
    a file that cannot serve. Gives a note on what the face takes instead of a part of the
    file, or None."""
    resources = read_main_program(path)
    notes = []
    if not icon_given:
        try:
            notes.append(first_icon_group(resources)[1])
        except PEError as error:
            # The program itself runs: only its face is lost.
            notes.append("its first icon group cannot be read (%s): the launcher shows the drawn icon" % error)
    notes = [note for note in notes if note]
    version = read_version(resources)
    long_string = version and too_long_string(version)
    if long_string:
        notes.append("its %s takes %d UTF-16 units, more than the %d that fit in the launcher's version resource: "
                     "the launcher shows its own version strings" % long_string)
    return "; ".join(notes) or None


# The two libraries by the name each is written under, with the variable that gives it.
LIBRARIES = (("LAUNCHER_LIBEAY", "libeay32.dll"), ("LAUNCHER_SSLEAY", "ssleay32.dll"))

# The largest launcher that can still be started. The whole executable is mapped as one image
# into the 2 GB of a 32-bit process: Windows documents 2 GB as the largest image, and under Wine
# 8 launchers of more than about 2,083,000,000 bytes no longer start reliably (see
# docs/publishing.md). The launcher's own memory and libraries are left room below that.
MAX_LAUNCHER_BYTES = 2000000000
# What the launcher carries besides the payload files and the manifest, each at its largest:
# its icon (the images and their list), its version resource (its length is a 16-bit count),
# the language name entry (219 bytes and a NUL), the table of the five entries' sums (8 bytes
# each), and its own code, tables and resource directory (about 61 KB, and the benchmark keeps it
# under 64 KiB).
MAX_FACE_AND_CODE_BYTES = MAX_ICON_BYTES + 6 + 16 * MAX_ICON_IMAGES + 0xFFFF + 220 + 5 * 8 + (256 << 10)
PAYLOAD_VARIABLES = ("LAUNCHER_MAIN_PROGRAM", "LAUNCHER_LIBEAY", "LAUNCHER_SSLEAY", "LAUNCHER_LANGUAGE_FILE")
# The most missing functions a message lists.
LISTED_FUNCTIONS = 10


def size_problem(files, manifest):
    """The message for a launcher of these payload files ((variable, path) each) and manifest
    that would be larger than MAX_LAUNCHER_BYTES, blaming the largest file; or None."""
    sizes = [(variable, path, os.path.getsize(path)) for variable, path in files]
    rest = MAX_FACE_AND_CODE_BYTES + os.path.getsize(manifest)
    total = sum(size for _, _, size in sizes) + rest
    if total <= MAX_LAUNCHER_BYTES:
        return None
    variable, path, _ = max(sizes, key=lambda item: item[2])
    return ("%s: %s: the launcher would take up to %d bytes (%s, and at most %d for its icon, version, manifest "
            "and code), more than the %d bytes that a launcher can carry and still be started; %s is the largest "
            "of its files" % (variable, path, total, ", ".join("%s %d" % (v, size) for v, _, size in sizes), rest,
                              MAX_LAUNCHER_BYTES, variable))


def import_problems(files):
    """A message for each file of `files` ((variable, path, data) each, PE files only) that
    imports from one of LIBRARIES functions that the library given for it does not export."""
    given = {name: (variable, path, data) for variable, name in LIBRARIES
             for v, path, data in files if v == variable}
    problems, exports = [], {}
    for variable, path, data in files:
        try:
            imports = read_imports(data)
        except PEError as error:
            problems.append("%s: %s: %s" % (variable, path, error))
            continue
        wanted = {}
        for imported in imports:
            # The loader adds the extension to a name without one.
            name = imported.library.lower() + ("" if "." in imported.library else ".dll")
            if name in given:
                wanted.setdefault(name, (imported.library, []))[1].extend(imported.functions)
        for name, (written, functions) in wanted.items():
            library, library_path, library_data = given[name]
            if library not in exports:
                try:
                    exports[library] = read_exports(library_data) or Exports(None, frozenset(), frozenset())
                except PEError as error:
                    exports[library] = error
            found = exports[library]
            if isinstance(found, PEError):
                problems.append("%s: %s: its export directory cannot be read (%s), and %s (%s) imports from %s"
                                % (library, library_path, found, variable, path, written))
                continue
            missing = []
            for function in dict.fromkeys(functions):
                if function not in (found.ordinals if isinstance(function, int) else found.names):
                    missing.append("ordinal %d" % function if isinstance(function, int) else function)
            if missing:
                listed = ", ".join(missing[:LISTED_FUNCTIONS])
                if len(missing) > LISTED_FUNCTIONS:
                    listed += " and %d more" % (len(missing) - LISTED_FUNCTIONS)
                problems.append("%s: %s: does not export %s that %s (%s) imports from %s: %s; the system's loader "
                                "refuses to start a program whose imports are missing (are the two from different "
                                "builds?)" % (library, library_path, "the function" if len(missing) == 1
                                              else "%d functions" % len(missing), variable, path, written, listed))
    return problems


def check_payload(main_program, libraries, language_file, manifest, icon_given=False):
    """The payload's size, the main program's check (as `check` does), then what it and the two
    libraries (a path for each variable of LIBRARIES) are, as notes (the configure step's
    warnings) and problems (its errors), each a full message. A library that is no PE file is
    data to the launcher and is taken as it is; one that is must be a library for the main
    program's machine that exports what the main program and the other library import from it,
    and must not be the other library."""
    files = list(zip(PAYLOAD_VARIABLES, (main_program, *libraries, language_file)))
    try:
        problem = size_problem(files, manifest)
        if problem:
            return [], [problem]
        main = map_file(main_program)
        problem = kind_problem(main, library=False)
        if problem:
            return [], ["LAUNCHER_MAIN_PROGRAM: %s: %s" % (main_program, problem)]
        note = check(main_program, icon_given)
    except (PEError, OSError) as error:
        return [], ["LAUNCHER_MAIN_PROGRAM: %s: %s" % (main_program, error)]
    notes = ["LAUNCHER_MAIN_PROGRAM: %s: %s" % (main_program, note)] if note else []
    problems = []
    main_machine = pe_machine(main)
    if main_machine != MACHINE_I386:
        where = "on 64-bit Windows on Arm" if main_machine == 0xAA64 else "on 64-bit Windows"
        notes.append("LAUNCHER_MAIN_PROGRAM: %s: a program for %s, not for %s as the launcher is: the launcher "
                     "can start it only %s" % (main_program, machine_name(main_machine),
                                               machine_name(MACHINE_I386), where))
    programs = [("LAUNCHER_MAIN_PROGRAM", main_program, main)]
    for (variable, name), path in zip(LIBRARIES, libraries):
        data = map_file(path)
        try:
            machine = pe_machine(data)
        except PEError:
            continue
        try:
            problem = kind_problem(data, library=True)
        except PEError as error:
            # A PE file, but one whose headers the loader cannot take.
            problem = str(error)
        if problem:
            problems.append("%s: %s: %s" % (variable, path, problem))
            continue
        programs.append((variable, path, data))
        if machine != main_machine:
            problems.append("%s: %s: a library for %s, but LAUNCHER_MAIN_PROGRAM is a program for %s: the main "
                            "program cannot load it" % (variable, path, machine_name(machine),
                                                        machine_name(main_machine)))
        own = export_name(data)
        for other_variable, other_name in LIBRARIES:
            if other_variable != variable and own is not None and own.lower() == other_name:
                problems.append("%s: %s: its export directory names it %s, the library of %s: %s and %s look "
                                "swapped" % (variable, path, own, other_variable, variable, other_variable))
    return notes, problems or import_problems(programs)


def read_icon(path):
    """The icon file at `path` as the launcher's icon takes it (each image once, at most
    MAX_ICON_IMAGES), and a note when images were left out (or None); raises PEError for a file
    that the resource compiler cannot take as an icon."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 6 or struct.unpack_from("<HH", data) != (0, 1):
        raise PEError("not an .ico file")
    (count,) = struct.unpack_from("<H", data, 4)
    if count == 0:
        raise PEError("not an .ico file: it holds no image")
    if 6 + 16 * count > len(data):
        raise PEError("truncated: the file ends inside its list of %d images" % count)
    view = memoryview(data)
    candidates = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        if size == 0:
            raise PEError("damaged: image %d of %d is empty" % (i + 1, count))
        if offset + size > len(data):
            raise PEError("truncated: image %d of %d ends past the end of the file (offset %d, size %d, "
                          "the file has %d bytes)" % (i + 1, count, offset, size, len(data)))
        candidates.append((data[6 + 16 * i:6 + 16 * i + 8], offset, view[offset:offset + size]))
    return bounded_icon(candidates, "the icon")


def check_icon(path):
    """Raises PEError for a file that cannot serve as the icon; gives a note when images are
    left out, or None."""
    return read_icon(path)[1]


def from_hex(text, what):
    try:
        return bytes.fromhex(text).decode("utf-8")
    except ValueError:
        raise PEError("%s is not UTF-8 text" % what)


def check_settings(args):
    for name, text in (("LAUNCHER_PRODUCT_NAME", args.product_name_hex),
                       ("LAUNCHER_PRODUCT_VERSION", args.product_version_hex)):
        problem = setting_problem(name, from_hex(text, name))
        if problem:
            raise PEError("%s: %s" % (name, problem))
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    sub = parser.add_subparsers(dest="command", required=True)
    face = sub.add_parser("face")
    face.add_argument("--main-program", required=True)
    face.add_argument("--launcher-name", required=True)
    face.add_argument("--project-version", required=True)
    face.add_argument("--fallback-icon", required=True)
    face.add_argument("--icon", default="")
    # In hexadecimal UTF-8, so that no character of theirs can split or break the command line.
    face.add_argument("--product-name-hex", default="")
    face.add_argument("--product-version-hex", default="")
    face.add_argument("--icon-output", required=True)
    face.add_argument("--version-output", required=True)
    checked = sub.add_parser("check")
    checked.add_argument("file")
    checked.add_argument("--icon", action="store_true", help="the file is an .ico file")
    payload = sub.add_parser("check-payload")
    payload.add_argument("--main-program", required=True)
    payload.add_argument("--libeay", required=True)
    payload.add_argument("--ssleay", required=True)
    payload.add_argument("--language-file", required=True)
    payload.add_argument("--manifest", required=True)
    payload.add_argument("--icon", default="", help="LAUNCHER_ICON, if given: the main program's is not read")
    settings = sub.add_parser("check-settings")
    settings.add_argument("--product-name-hex", default="")
    settings.add_argument("--product-version-hex", default="")
    args = parser.parse_args()
    try:
        if args.command == "face":
            args.product_name = from_hex(args.product_name_hex, "the product name")
            args.product_version = from_hex(args.product_version_hex, "the product version")
            note = make_face(args)
        elif args.command == "check-settings":
            note = check_settings(args)
        elif args.command == "check-payload":
            notes, problems = check_payload(args.main_program, (args.libeay, args.ssleay), args.language_file,
                                            args.manifest, bool(args.icon))
            if problems:
                print("\n".join(problems), file=sys.stderr)
                return 1
            note = "\n".join(notes)
        else:
            note = (check_icon if args.icon else check)(args.file)
    except (PEError, OSError, struct.error, ValueError) as error:
        print(error, file=sys.stderr)
        return 1
    if note:
        print(note)
    return 0


if __name__ == "__main__":
    sys.exit(main())
