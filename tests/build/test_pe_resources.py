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
        one = b"\x28" + bytes(1 << 20)
        bound = pe_resources.MAX_ICON_IMAGES
        many = [b"image %d" % i for i in range(bound + 1)]
        group = crafted.icon_group
        cases = [
            # 30000 entries for one image of 1 MB would make an icon of 30 GB.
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
