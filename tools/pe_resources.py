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
`check-payload` checks the main program as `check` does, then the machine types of it and the
libraries and the names the libraries' export directories give them (errors on stderr,
warnings on stdout, each a whole message).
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
EXPORT_TABLE_SLOT = 0


def machine_name(machine):
    return MACHINES.get(machine, "machine type 0x%04X" % machine)


def pe_machine(data):
    """The machine type in a PE file's file header."""
    pe, _, _, _ = pe_headers(data)
    return _unpack("<H", data, pe + 4, "file header")[0]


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
    for s in sections:
        if s.virtual_address <= address < s.virtual_address + max(s.virtual_size, s.raw_size):
            offset = s.raw_pointer + address - s.virtual_address
            if offset + length > len(data) or address + length > s.virtual_address + s.raw_size:
                raise PEError("truncated: the file ends inside its " + what)
            return offset
    raise PEError("damaged: %s lies outside every section" % outside)


def export_name(data):
    """The name a PE file's export directory gives it, or None when it has no export directory
    or its name cannot be read."""
    try:
        rva, size = data_directory(data, *data_directories(data), EXPORT_TABLE_SLOT)
        if rva == 0 or size == 0:
            return None
        sections = pe_sections(data)
        # The directory's name field, 12 bytes in; then the name's first byte.
        directory = section_offset(sections, data, rva, 16, "export directory", "the export directory")
        (name_rva,) = _unpack("<I", data, directory + 12, "export directory")
        start = section_offset(sections, data, name_rva, 1, "export directory", "the export name")
        end = bytes(data[start:start + 256]).find(b"\0")
        return bytes(data[start:start + end]).decode("latin-1") if end > 0 else None
    except PEError:
        return None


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
    more = False
    for head, offset, view in candidates:
        if offset >= 0 and (offset, len(view)) in spans:
            continue
        spans.add((offset, len(view)))
        image = bytes(view)
        if image in contents:
            continue
        if len(images) == MAX_ICON_IMAGES:
            more = True
            break
        contents.add(image)
        images.append((head, image))
    if not images:
        return None, None
    note = None
    if more:
        note = ("%s holds more than %d different images, more than any icon needs: the launcher's icon "
                "takes its first %d" % (what, MAX_ICON_IMAGES, MAX_ICON_IMAGES))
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
        icon, _ = first_icon_group(resources)
    except PEError:
        # Only a launcher variant of the tests or the benchmark gets here (their "main
        # programs" are not programs); the configured one was checked at configure time.
        resources, icon = [], None
    if args.icon:
        icon, _ = read_icon(args.icon)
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


def check(path):
    """Reads what the face is made of; raises PEError for a file that cannot serve. Gives a
    note on what the face takes instead of a part of the file, or None."""
    resources = read_main_program(path)
    _, icon_note = first_icon_group(resources)
    notes = [icon_note] if icon_note else []
    version = read_version(resources)
    long_string = version and too_long_string(version)
    if long_string:
        notes.append("its %s takes %d UTF-16 units, more than the %d that fit in the launcher's version resource: "
                     "the launcher shows its own version strings" % long_string)
    return "; ".join(notes) or None


# The two libraries by the name each is written under, with the variable that gives it.
LIBRARIES = (("LAUNCHER_LIBEAY", "libeay32.dll"), ("LAUNCHER_SSLEAY", "ssleay32.dll"))


def check_payload(main_program, libraries):
    """The main program's check (as `check` does), then what it and the two libraries (a path
    for each variable of LIBRARIES) are built for, as notes (the configure step's warnings) and
    problems (its errors), each a full message. A library that is no PE file is data to the
    launcher and is taken as it is; one that is must suit the main program, and must not be the
    other library."""
    try:
        note = check(main_program)
    except (PEError, OSError) as error:
        return [], ["LAUNCHER_MAIN_PROGRAM: %s: %s" % (main_program, error)]
    notes = ["LAUNCHER_MAIN_PROGRAM: %s: %s" % (main_program, note)] if note else []
    problems = []
    main_machine = pe_machine(map_file(main_program))
    if main_machine != MACHINE_I386:
        where = "on 64-bit Windows on Arm" if main_machine == 0xAA64 else "on 64-bit Windows"
        notes.append("LAUNCHER_MAIN_PROGRAM: %s: a program for %s, not for %s as the launcher is: the launcher "
                     "can start it only %s" % (main_program, machine_name(main_machine),
                                               machine_name(MACHINE_I386), where))
    for (variable, name), path in zip(LIBRARIES, libraries):
        data = map_file(path)
        try:
            machine = pe_machine(data)
        except PEError:
            continue
        if machine != main_machine:
            problems.append("%s: %s: a library for %s, but LAUNCHER_MAIN_PROGRAM is a program for %s: the main "
                            "program cannot load it" % (variable, path, machine_name(machine),
                                                        machine_name(main_machine)))
        own = export_name(data)
        for other_variable, other_name in LIBRARIES:
            if other_variable != variable and own is not None and own.lower() == other_name:
                problems.append("%s: %s: its export directory names it %s, the library of %s: %s and %s look "
                                "swapped" % (variable, path, own, other_variable, variable, other_variable))
    return notes, problems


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
            notes, problems = check_payload(args.main_program, (args.libeay, args.ssleay))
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
