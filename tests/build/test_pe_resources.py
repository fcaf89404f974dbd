"""tools/pe_resources.py on PE files made by the cross toolchain: what it reads of their icons
and version resources, the launcher face it makes of them, and the files it refuses."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ["LAUNCHER_SOURCE_DIR"])
PE_RESOURCES = SOURCE_DIR / "tools" / "pe_resources.py"
CC = os.environ["LAUNCHER_C_COMPILER"]
RC = os.environ["LAUNCHER_RC_COMPILER"]
sys.path.insert(0, str(PE_RESOURCES.parent))
import crafted  # noqa: E402
import pe_resources  # noqa: E402


ico = crafted.ico
ICON_A = ico((16, 8, b"A16" * 20), (32, 32, b"A32" * 40))
ICON_B = ico((48, 32, b"B48" * 30))
ICON_C = ico((16, 4, b"C16" * 10), (256, 32, b"\x89PNG C256" * 5))
OVERRIDE = ico((24, 32, b"override" * 9))


def version_block(language_table, strings, numbers="4,2,0,17"):
    values = "\n".join('VALUE "%s", "%s"' % item for item in strings.items())
    lang, code_page = int(language_table[:4], 16), int(language_table[4:], 16)
    return f"""
1 VERSIONINFO
FILEVERSION {numbers}
PRODUCTVERSION 4,2,0,0
FILEOS 0x40004
FILETYPE 1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "{language_table}"
    BEGIN
{values}
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", {lang:#x}, {code_page}
  END
END
"""


PRODUCT = {"CompanyName": "Example Ltd.", "FileDescription": "Example tool", "FileVersion": "4.2.0.17",
           "LegalCopyright": "\u00a9 2026 Example Ltd.", "ProductName": "Example \u7b80\u4f53",
           "ProductVersion": "4.2"}
OURS = {"ProductName": "Quorvane Portable", "FileDescription": "Quorvane Portable launcher",
        "FileVersion": "1.0.0", "ProductVersion": "1.0.0", "OriginalFilename": "Shown.exe"}

# Each fixture: its resource script (None: a program without resources), the icon the face
# should have (None: the drawn one) and the version strings it should carry.
FIXTURES = {
    "no-resources": (None, None, OURS),
    "version-only": (version_block("080404b0", PRODUCT), None, dict(
        PRODUCT, FileDescription="Example \u7b80\u4f53 Portable", OriginalFilename="Shown.exe")),
    "icons-only": ('1 ICON "a.ico"', ICON_A, OURS),
    # Numbered groups in the order of their numbers, and of a group its lowest language.
    "groups-and-languages": ('LANGUAGE 9, 1\n5 ICON "b.ico"\n2 ICON "a.ico"\n'
                             'LANGUAGE 7, 1\n2 ICON "c.ico"\n', ICON_C, OURS),
    # Named groups come before numbered ones.
    "named-group": ('1 ICON "a.ico"\nAPP ICON "b.ico"\n', ICON_B, OURS),
    "no-product-name": ('1 ICON "b.ico"\n' + version_block("040904b0", {"CompanyName": "Example Ltd.",
                                                                         "FileVersion": "7.1"}),
                        ICON_B, dict(OURS, CompanyName="Example Ltd.", FileVersion="7.1",
                                     ProductVersion="4.2.0.0")),
}


class Fixtures:
    """Builds each fixture once, as a resource-only DLL, in a folder of its own."""

    def __init__(self):
        self.dir = Path(tempfile.mkdtemp(prefix="pe-resources-"))
        for name, data in (("a.ico", ICON_A), ("b.ico", ICON_B), ("c.ico", ICON_C), ("override.ico", OVERRIDE)):
            (self.dir / name).write_bytes(data)
        (self.dir / "empty.c").write_text("int unused;\n")
        self.files = {name: self.build(name, rc) for name, (rc, _, _) in FIXTURES.items()}

    def build(self, name, rc):
        objects = [str(self.dir / "empty.c")]
        if rc is not None:
            (self.dir / (name + ".rc")).write_text("#pragma code_page(65001)\n" + rc, encoding="utf-8")
            subprocess.run([RC, "-O", "coff", "-I", str(self.dir), name + ".rc", name + ".o"],
                           cwd=self.dir, check=True)
            objects.append(str(self.dir / (name + ".o")))
        output = self.dir / (name + ".dll")
        subprocess.run([CC, "-shared", "-nostdlib", "-Wl,-e,0", "-s", *objects, "-o", str(output)], check=True)
        return output

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def setUpModule():
    global FIXTURE_FILES
    FIXTURE_FILES = Fixtures()


def tearDownModule():
    FIXTURE_FILES.close()


def run_face(main_program, folder, *options):
    """The face made of `main_program`: the icon file's bytes and the version resource read back."""
    icon, version = folder / "face.ico", folder / "version.bin"
    subprocess.run([sys.executable, str(PE_RESOURCES), "face", "--main-program", str(main_program),
                    "--launcher-name", "Shown.exe", "--project-version", "1.0.0",
                    "--fallback-icon", str(SOURCE_DIR / "tools" / "make_icon.py"),
                    "--icon-output", str(icon), "--version-output", str(version), *options], check=True)
    read = pe_resources.read_version([pe_resources.Resource(16, 1, 0, version.read_bytes())])
    return icon.read_bytes(), read


def check(path, *options):
    # The timeout only guards against a hang: any file gets its answer in well under a second.
    return subprocess.run([sys.executable, str(PE_RESOURCES), "check", *options, str(path)],
                          capture_output=True, text=True, timeout=60)


class Face(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="face-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_each_fixture_gives_its_first_icon_group_and_its_product_strings(self):
        # The "fallback icon" is a file the face must copy as it is; any file shows that.
        drawn = (SOURCE_DIR / "tools" / "make_icon.py").read_bytes()
        for name, (_, icon, strings) in FIXTURES.items():
            with self.subTest(fixture=name):
                self.assertEqual(check(FIXTURE_FILES.files[name]).returncode, 0)
                made_icon, version = run_face(FIXTURE_FILES.files[name], self.dir)
                self.assertEqual(made_icon, drawn if icon is None else icon)
                self.assertEqual(version.strings, strings)

    def test_version_numbers_and_language_are_the_programs(self):
        _, version = run_face(FIXTURE_FILES.files["version-only"], self.dir)
        self.assertEqual((version.file_version, version.product_version, version.table),
                         ((4, 2, 0, 17), (4, 2, 0, 0), "080404b0"))

    def test_settings_override_the_icon_product_name_and_version(self):
        icon, version = run_face(FIXTURE_FILES.files["version-only"], self.dir,
                                 "--icon=" + str(FIXTURE_FILES.dir / "override.ico"),
                                 "--product-name-hex=" + "Other Name".encode().hex(),
                                 "--product-version-hex=" + "9.8.7 beta".encode().hex())
        self.assertEqual(icon, OVERRIDE)
        self.assertEqual(version.strings, dict(PRODUCT, ProductName="Other Name", FileDescription="Other Name Portable",
                                               ProductVersion="9.8.7 beta", OriginalFilename="Shown.exe"))
        self.assertEqual((version.file_version, version.product_version), ((4, 2, 0, 17), (9, 8, 7, 0)))


class Refused(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="refused-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_files_that_are_no_pe_or_cut_short_are_refused_and_give_the_drawn_face(self):
        whole = FIXTURE_FILES.files["groups-and-languages"].read_bytes()
        cases = [
            ("text", b"This file is no program.\n", "not a PE file"),
            ("empty", b"", "not a PE file"),
            ("dos-header-only", whole[:0x40], "truncated"),
            ("cut-in-headers", whole[:0x100], "truncated"),
            ("cut-in-resources", whole[:whole.index(b"C16C16") + 4], "truncated"),
            ("no-pe-signature", whole[:0x80] + b"XX" + whole[0x82:], "not a PE file"),
        ]
        self.assertRefusedWithTheDrawnFace(cases)

    def test_crafted_files_are_refused_at_once_and_give_the_drawn_face(self):
        whole = FIXTURE_FILES.files["groups-and-languages"].read_bytes()
        cases = [
            ("cut-in-last-section", whole[:-100], "truncated: the file ends inside its section"),
            ("certificate-past-the-end", crafted.with_certificate_past_the_end(whole),
             "truncated: the file ends inside its certificate table"),
            # 48 KB: 2000**3 paths through three directories.
            ("shared-directories", crafted.pe(crafted.shared_directories(2000)), "reached twice"),
            ("too-many-entries", crafted.pe(crafted.many_entries(0x1FFFE)), "more than 65536"),
        ]
        self.assertRefusedWithTheDrawnFace(cases)

    def assertRefusedWithTheDrawnFace(self, cases):
        """Each (name, bytes, message) is refused by the check with that message and no
        traceback, and a launcher variant packaging it still builds, with our own face."""
        drawn = (SOURCE_DIR / "tools" / "make_icon.py").read_bytes()
        for name, data, message in cases:
            with self.subTest(case=name):
                path = self.dir / (name + ".exe")
                path.write_bytes(data)
                done = check(path)
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)
                self.assertNotIn("Traceback", done.stderr)
                icon, version = run_face(path, self.dir)
                self.assertEqual((icon, version.strings), (drawn, OURS))

    def test_an_icon_setting_that_is_no_ico_file_is_refused(self):
        path = self.dir / "icon.ico"
        path.write_bytes(b"GIF89a")
        done = check(path, "--icon")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("not an .ico file", done.stderr)
        self.assertEqual(check(FIXTURE_FILES.dir / "a.ico", "--icon").returncode, 0)


class EmptyImages(unittest.TestCase):
    """A main program's icon images of no bytes are none: the group shows its other images, or
    the launcher the drawn icon."""

    def test_empty_images_are_left_out_of_the_face(self):
        image = b"I32" * 20
        cases = [
            ("one-empty", {1: {1033: b""}, 2: {1033: image}}, ico((32, 32, image))),
            ("all-empty", {1: {1033: b""}, 2: {1033: b""}}, None),
        ]
        drawn = (SOURCE_DIR / "tools" / "make_icon.py").read_bytes()
        with tempfile.TemporaryDirectory(prefix="empty-images-") as folder:
            for name, icons, expected in cases:
                with self.subTest(case=name):
                    path = Path(folder) / (name + ".exe")
                    path.write_bytes(crafted.pe(crafted.resource_tree({
                        crafted.RT_GROUP_ICON: {1: {1033: crafted.icon_group((16, 1), (32, 2))}},
                        crafted.RT_ICON: icons})))
                    self.assertEqual(check(path).returncode, 0)
                    icon, _ = run_face(path, Path(folder))
                    # The group's entries say 32 bits; ico() writes the same head for a 32 px image.
                    self.assertEqual(icon, drawn if expected is None else expected)


class BoundedIcon(unittest.TestCase):
    """The launcher's icon holds each image's bytes once, however many entries name them, and
    at most MAX_ICON_IMAGES images: it is never much larger than the images themselves."""

    def test_images_are_held_once_and_at_most_the_bound(self):
        one = b"\x28" + bytes(1 << 19)
        bound = pe_resources.MAX_ICON_IMAGES
        many = [b"image %d" % i for i in range(bound + 1)]
        group = crafted.icon_group
        cases = [
            # 30000 entries for one image of 512 KB would make an icon of 15 GB.
            ("one image named 30000 times", {crafted.RT_GROUP_ICON: {1: {1033: group(*[(32, 1)] * 30000)}},
                                            crafted.RT_ICON: {1: {1033: one}}}, ico((32, one)), ""),
            # Their data stored once in the file, as crafted.resource_tree stores equal data.
            ("8000 images of the same bytes", {crafted.RT_GROUP_ICON: {1: {1033: group(
                *[(32, i) for i in range(1, 8001)])}}, crafted.RT_ICON: {i: {1033: one} for i in range(1, 8001)}},
             ico((32, one)), ""),
            ("two images, each named twice", {crafted.RT_GROUP_ICON: {1: {1033: group(
                (16, 1), (32, 2), (16, 1), (32, 2))}}, crafted.RT_ICON: {1: {1033: b"A" * 40}, 2: {1033: b"B" * 80}}},
             ico((16, b"A" * 40), (32, b"B" * 80)), ""),
            ("the bound and one more", {crafted.RT_GROUP_ICON: {1: {1033: group(
                *[(32, i + 1) for i in range(bound + 1)])}},
                crafted.RT_ICON: {i + 1: {1033: data} for i, data in enumerate(many)}},
             ico(*[(32, data) for data in many[:bound]]), "the launcher's icon takes its first %d" % bound),
        ]
        with tempfile.TemporaryDirectory(prefix="bounded-icon-") as folder:
            for name, tree, expected, note in cases:
                with self.subTest(case=name):
                    path = Path(folder) / "program.exe"
                    path.write_bytes(crafted.pe(crafted.resource_tree(tree)))
                    done = check(path)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertIn(note, done.stdout)
                    self.assertEqual(bool(note), bool(done.stdout))
                    icon, _ = run_face(path, Path(folder))
                    self.assertEqual(icon, expected)

    def test_the_largest_images_are_left_out_until_the_icon_holds_at_most_its_bytes(self):
        bound = pe_resources.MAX_ICON_BYTES
        small, middle, large, larger = b"S" * 40, b"M" * (bound // 2), b"L" * (bound // 2 + 2), b"X" * (bound + 1)
        cases = [
            ("the bound exactly", [(16, small), (48, b"B" * (bound - 40))], [(16, small), (48, b"B" * (bound - 40))],
             ""),
            # The largest goes, the others stay in their order.
            ("one too many bytes", [(0, large), (16, small), (48, middle)], [(16, small), (48, middle)],
             "it leaves out the 1 largest and keeps 2"),
            # Of two equal ones the later goes.
            ("two equal images", [(48, middle + b"1"), (48, middle + b"2"), (16, small)],
             [(48, middle + b"1"), (16, small)], "it leaves out the 1 largest and keeps 2"),
            ("every image larger than the bound", [(0, larger), (0, larger + b"2")], None,
             "it leaves out the 2 largest and keeps 0: the launcher shows the drawn icon"),
        ]
        drawn = (SOURCE_DIR / "tools" / "make_icon.py").read_bytes()
        with tempfile.TemporaryDirectory(prefix="bounded-icon-") as folder:
            for name, images, kept, note in cases:
                with self.subTest(case=name):
                    group = crafted.icon_group(*[(size, i + 1) for i, (size, _) in enumerate(images)])
                    program = Path(folder) / "program.exe"
                    program.write_bytes(crafted.pe(crafted.resource_tree({crafted.RT_GROUP_ICON: {1: {1033: group}},
                        crafted.RT_ICON: {i + 1: {1033: data} for i, (_, data) in enumerate(images)}})))
                    icon = Path(folder) / "icon.ico"
                    icon.write_bytes(ico(*images))
                    for path, options, what in ((program, (), "its first icon group"),
                                                (icon, ("--icon",), "the icon")):
                        done = check(path, *options)
                        self.assertEqual(done.returncode, 0, done.stderr)
                        self.assertIn(note, done.stdout)
                        self.assertEqual(bool(note), "the images taken from %s hold" % what in done.stdout)
                    face, _ = run_face(program, Path(folder))
                    self.assertEqual(face, drawn if kept is None else ico(*kept))
                    face, _ = run_face(FIXTURE_FILES.files["no-resources"], Path(folder), "--icon=" + str(icon))
                    self.assertEqual(face, drawn if kept is None else ico(*kept))

    def test_an_icon_setting_is_bounded_the_same_way(self):
        bound = pe_resources.MAX_ICON_IMAGES
        many = [(16, b"image %d" % i) for i in range(bound + 1)]
        # Every entry of this one names the same bytes at the same place in the file.
        shared = bytearray(ico(*[(32, b"S" * 64)] * 500))
        for i in range(500):
            struct.pack_into("<I", shared, 6 + 16 * i + 12, 6 + 16 * 500)
        cases = [("500 entries naming one image", bytes(shared)[:6 + 16 * 500 + 64], ico((32, b"S" * 64)), ""),
                 ("the bound and one more", ico(*many), ico(*many[:bound]), "the launcher's icon takes its first")]
        with tempfile.TemporaryDirectory(prefix="bounded-icon-") as folder:
            for name, data, expected, note in cases:
                with self.subTest(case=name):
                    path = Path(folder) / "icon.ico"
                    path.write_bytes(data)
                    done = check(path, "--icon")
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertIn(note, done.stdout)
                    icon, _ = run_face(FIXTURE_FILES.files["no-resources"], Path(folder), "--icon=" + str(path))
                    self.assertEqual(icon, expected)


class ShortIconGroup(unittest.TestCase):
    """A main program whose icon group cannot be read runs all the same: it gets the drawn icon
    and keeps its version strings; with an icon given, its group is not read at all."""

    def test_the_drawn_icon_with_a_note_and_the_programs_strings(self):
        group = struct.pack("<HHH", 0, 1, 5) + crafted.icon_group((16, 1))[6:]
        version = pe_resources.version_resource({"ProductName": "Cut", "CompanyName": "Example Ltd."},
                                                 (1, 0, 0, 0), (1, 0, 0, 0))
        drawn = (SOURCE_DIR / "tools" / "make_icon.py").read_bytes()
        with tempfile.TemporaryDirectory(prefix="short-group-") as folder:
            path = Path(folder) / "program.exe"
            path.write_bytes(crafted.pe(crafted.resource_tree({
                crafted.RT_GROUP_ICON: {1: {1033: group}}, crafted.RT_ICON: {1: {1033: b"I16" * 8}},
                crafted.RT_VERSION: {1: {1033: version}}})))
            done = check(path)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("its first icon group cannot be read (damaged: a short icon group): the launcher shows the "
                          "drawn icon", done.stdout)
            icon, strings = run_face(path, Path(folder))
            self.assertEqual((icon, strings.strings["ProductName"], strings.strings["CompanyName"]),
                             (drawn, "Cut", "Example Ltd."))
            icon, _ = run_face(path, Path(folder), "--icon=" + str(FIXTURE_FILES.dir / "override.ico"))
            self.assertEqual(icon, OVERRIDE)


# Where the crafted tables lie in crafted.pe's one section, and its image base.
SECTION = crafted.SECTION_ADDRESS
IMAGE_BASE = 0x400000


def import_section(ordinal_entries=1, name=b"alpha", library=b"libeay32.dll", delayed=False, base=0):
    """A section holding one import descriptor (a delay-load one with `delayed`, its addresses
    offset by `base`) for `library`: `name` by name, then `ordinal_entries` imports by ordinal
    (7, 8, ...). Its layout: the descriptor and the zeros that end the list at 0, the library's
    name at 0x40, the lookup table at 0x60 and the hint and name after the table."""
    table = 0x60
    names = table + 4 * (ordinal_entries + 2)
    entries = struct.pack("<I", base + SECTION + names) + b"".join(
        struct.pack("<I", 0x80000000 | (7 + i) & 0xFFFF) for i in range(ordinal_entries)) + bytes(4)
    if delayed:
        descriptor = struct.pack("<8I", 0 if base else 1, base + SECTION + 0x40, 0, 0, base + SECTION + table, 0, 0, 0)
    else:
        descriptor = struct.pack("<5I", SECTION + table, 0, 0, SECTION + 0x40, SECTION + table)
    out = bytearray(descriptor.ljust(0x40, b"\0") + library + b"\0")
    out = out.ljust(table, b"\0") + entries + b"\0\0" + name + b"\0"
    return bytes(out)


def export_section(functions=(0x1000, 0, 0x1004), names=((b"alpha", 0),), base=1, count=None):
    """A section holding an export directory at 0 (`count` overrides its number of functions):
    the functions' addresses (0: no function), and (name, index) pairs."""
    functions_at, names_at = 0x40, 0x40 + 4 * len(functions)
    ordinals_at = names_at + 4 * len(names)
    strings_at = ordinals_at + 2 * len(names)
    strings, name_addresses = b"libeay32.dll\0", []
    for name, _ in names:
        name_addresses.append(SECTION + strings_at + len(strings))
        strings += name + b"\0"
    directory = struct.pack("<IIHHIIIIIII", 0, 0, 0, 0, SECTION + strings_at, base,
                            len(functions) if count is None else count, len(names), SECTION + functions_at,
                            SECTION + names_at, SECTION + ordinals_at)
    return (directory.ljust(0x40, b"\0") + struct.pack("<%dI" % len(functions), *functions)
            + struct.pack("<%dI" % len(names), *name_addresses)
            + struct.pack("<%dH" % len(names), *(index for _, index in names)) + strings)


class ImportsAndExports(unittest.TestCase):
    """What a file imports and exports, as the loader reads it; crafted tables are refused at
    once, however they point."""

    def test_programs_and_libraries_of_the_toolchain(self):
        dlltool = CC.replace("gcc", "dlltool")
        with tempfile.TemporaryDirectory(prefix="imports-") as folder:
            (Path(folder) / "lib.c").write_text("int alpha(void) { return 1; }\nint beta(void) { return 2; }\n")
            (Path(folder) / "lib.def").write_text("LIBRARY LIBEAY32.dll\nEXPORTS\n alpha @3\n beta @9 NONAME\n")
            subprocess.run([CC, "-shared", "-nostdlib", "-Wl,-e,0", "-s", "lib.c", "lib.def", "-o", "lib.dll"],
                           cwd=folder, check=True)
            (Path(folder) / "imports.def").write_text("LIBRARY LIBEAY32.dll\nEXPORTS\n alpha\n beta @9 NONAME\n")
            subprocess.run([dlltool, "-d", "imports.def", "-l", "imports.a"], cwd=folder, check=True)
            (Path(folder) / "tool.c").write_text("int alpha(void); int beta(void);\n"
                                                 "int start(void) { return alpha() + beta(); }\n")
            subprocess.run([CC, "-nostdlib", "-Wl,-e,0", "-s", "tool.c", "imports.a", "-o", "tool.exe"],
                           cwd=folder, check=True)
            library, tool = ((Path(folder) / name).read_bytes() for name in ("lib.dll", "tool.exe"))
        self.assertEqual(pe_resources.read_imports(tool), [pe_resources.Imports("LIBEAY32.dll", ("alpha", 9))])
        self.assertEqual(pe_resources.read_exports(library),
                         pe_resources.Exports("LIBEAY32.dll", frozenset({"alpha"}), frozenset({3, 9})))
        self.assertEqual(pe_resources.read_imports(library), [])
        self.assertIsNone(pe_resources.read_exports(tool))

    def test_crafted_tables_are_read_as_the_loader_reads_them(self):
        imports = [pe_resources.Imports("libeay32.dll", ("alpha", 7))]
        cases = [
            ("imports", crafted.pe(import_section(), directories={1: (SECTION, 40)}), imports),
            ("delay-load imports", crafted.pe(import_section(delayed=True), directories={13: (SECTION, 64)}), imports),
            # The oldest delay-load form gives addresses in the image, not offsets from its start.
            ("delay-load imports by address", crafted.pe(import_section(delayed=True, base=IMAGE_BASE),
                                                         directories={13: (SECTION, 64)}), imports),
        ]
        for name, data, expected in cases:
            with self.subTest(case=name):
                self.assertEqual(pe_resources.read_imports(data), expected)
        exports = pe_resources.read_exports(crafted.pe(export_section(names=((b"alpha", 0), (b"none", 1), (b"far", 5))),
                                                       directories={0: (SECTION, 40)}))
        # An address of 0 is no function, and an index past the table none either.
        self.assertEqual(exports, pe_resources.Exports("libeay32.dll", frozenset({"alpha"}), frozenset({1, 3})))

    def test_a_library_named_without_its_extension_is_the_one_the_loader_takes(self):
        program = crafted.pe(import_section(library=b"LIBEAY32"), directories={1: (SECTION, 40), 2: (0, 0)})
        library = crafted.pe(export_section(), dll=True, directories={0: (SECTION, 40), 2: (0, 0)})
        problems = pe_resources.import_problems([("LAUNCHER_MAIN_PROGRAM", "tool.exe", program),
                                                 ("LAUNCHER_LIBEAY", "lib.dll", library)])
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("LAUNCHER_LIBEAY: lib.dll: does not export the function that LAUNCHER_MAIN_PROGRAM (tool.exe) "
                      "imports from LIBEAY32: ordinal 7;", problems[0])

    def test_crafted_tables_are_refused_at_once(self):
        endless = import_section()[:0x60] + struct.pack("<I", 0x80000001) * ((0x400 - 0x60) // 4)
        cases = [
            ("a library name outside every section", import_section().replace(
                struct.pack("<I", SECTION + 0x40), struct.pack("<I", 0x900000), 1), {1: (SECTION, 40)},
             pe_resources.read_imports, "damaged: a name in its import table lies outside every section"),
            ("a name that runs to the end of its section", import_section(name=b"A" * 0x400)[:0x400],
             {1: (SECTION, 40)}, pe_resources.read_imports,
             "damaged: a name in its import table does not end within 4096 bytes and its section"),
            ("a lookup table that runs to the end of its section", endless, {1: (SECTION, 40)},
             pe_resources.read_imports, "damaged: an import lookup table lies outside every section"),
            ("more imports than any program has", import_section(ordinal_entries=0x10000), {1: (SECTION, 40)},
             pe_resources.read_imports, "damaged: more than 65536 imported functions"),
            ("more functions than ordinals number", export_section(count=0x10001), {0: (SECTION, 40)},
             pe_resources.read_exports, "damaged: its export directory claims more than 65536 functions"),
            ("a table of functions past its section", export_section(count=0x10000), {0: (SECTION, 40)},
             pe_resources.read_exports, "truncated: the file ends inside its export directory"),
        ]
        for name, section, directories, read, message in cases:
            with self.subTest(case=name):
                with self.assertRaises(pe_resources.PEError) as raised:
                    read(crafted.pe(section, directories={**directories, 2: (0, 0)}))
                self.assertIn(message, str(raised.exception))


class LongStrings(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="long-strings-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def program(self, **strings):
        path = self.dir / "program.exe"
        resource = pe_resources.version_resource(strings, (1, 2, 3, 4), (1, 2, 0, 0))
        path.write_bytes(crafted.pe(crafted.resource_tree({crafted.RT_VERSION: {1: {1033: resource}}})))
        return path

    def test_the_longest_strings_that_fit_are_all_shown(self):
        longest = pe_resources.MAX_VERSION_STRING
        program = {"CompanyName": "c" * longest, "LegalCopyright": "\u00a9" * longest, "FileVersion": "1" * longest}
        path = self.program(**program)
        self.assertEqual(check(path).stdout, "")
        name, version_text = "n" * (longest - len(" Portable")), "9" * longest
        _, version = run_face(path, self.dir, "--product-name-hex=" + name.encode().hex(),
                              "--product-version-hex=" + version_text.encode().hex())
        self.assertEqual(version.strings, dict(program, ProductName=name, FileDescription=name + " Portable",
                                               ProductVersion=version_text, OriginalFilename="Shown.exe"))
        self.assertEqual(version.product_version, (0xFFFF, 0, 0, 0))

    def test_a_program_whose_strings_do_not_fit_gives_our_own(self):
        path = self.program(ProductName="Long", CompanyName="c" * (pe_resources.MAX_VERSION_STRING + 1))
        done = check(path)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("its CompanyName takes 4001 UTF-16 units", done.stdout)
        _, version = run_face(path, self.dir)
        self.assertEqual(version.strings, dict(OURS, FileVersion="1.2.3.4", ProductVersion="1.2.0.0"))


if __name__ == "__main__":
    unittest.main()
