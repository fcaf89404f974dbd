"""The built launcher as a file: a 32-bit GUI program with its payload, the main program's
face (icon and version strings) and its application manifest."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SOURCE_DIR = Path(os.environ["LAUNCHER_SOURCE_DIR"])
sys.path.insert(0, str(SOURCE_DIR / "tools"))
sys.path.insert(0, str(SOURCE_DIR / "tests"))
import pe_resources  # noqa: E402
import pinned  # noqa: E402
from xxh32 import xxh32  # noqa: E402
from payload_files import LANGUAGE_NAME, PAYLOAD  # noqa: E402

LAUNCHER = Path(os.environ["LAUNCHER_EXE"])
INVALID_MAIN_PROGRAM_LAUNCHER = Path(os.environ["LAUNCHER_INVALID_MAIN_PROGRAM"])
# The store's entries by the numbers pinned apart from the product's headers.
BIN_ENTRIES = {pinned.ENTRY_LANGUAGE_FILE: LANGUAGE_NAME, pinned.ENTRY_LIBEAY: "libeay32.dll",
               pinned.ENTRY_SSLEAY: "ssleay32.dll", pinned.ENTRY_MAIN_PROGRAM: "Quorvane.exe"}


def resources(exe):
    listing = subprocess.run(["wrestool", "-l", str(exe)], capture_output=True, text=True, check=True).stdout
    return re.findall(r"--type=(\S+) --name=(\S+) --language=(\d+)", listing)


def extract(exe, type_, name):
    return subprocess.run(["wrestool", "-x", "--raw", "--type=" + type_, "--name=" + str(name), str(exe)],
                          capture_output=True, check=True).stdout


def icon_images(exe, group_name):
    """The images of an icon group: each one's directory entry (without its id) and data."""
    group = extract(exe, "14", group_name)
    _, kind, count = struct.unpack_from("<HHH", group)
    assert kind == 1, kind
    images = []
    for i in range(count):
        entry = group[6 + 14 * i:6 + 14 * i + 12]
        (image_id,) = struct.unpack_from("<H", group, 6 + 14 * i + 12)
        images.append((entry, extract(exe, "3", image_id)))
    return images


def version_info(exe):
    """The version numbers and the strings of an executable's version resource."""
    data = extract(exe, "16", 1)
    start = data.index("VS_VERSION_INFO".encode("utf-16-le")) + 32
    start += -start % 4
    signature, _, ms, ls, pms, pls = struct.unpack_from("<6I", data, start)
    assert signature == 0xFEEF04BD, hex(signature)
    numbers = {"file": (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF),
               "product": (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF)}
    text = data.decode("utf-16-le", "replace")
    names = ("CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "OriginalFilename",
             "ProductName", "ProductVersion")
    strings = {}
    for name in names:
        # A key, the padding after it (NULs) and its value, which ends with a NUL.
        match = re.search(name + "\0+([^\0]*)\0", text)
        if match:
            strings[name] = match.group(1)
    return numbers, strings


class Executable(unittest.TestCase):
    def test_is_a_static_gui_program_for_i686_importing_only_system_libraries(self):
        headers = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(LAUNCHER)],
                                 capture_output=True, text=True, check=True).stdout
        self.assertIn("file format pei-i386", subprocess.run(
            ["i686-w64-mingw32-objdump", "-f", str(LAUNCHER)], capture_output=True, text=True).stdout)
        self.assertRegex(headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        imports = sorted(name.lower() for name in re.findall(r"DLL Name: (\S+)", headers))
        self.assertEqual(imports, ["advapi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "rpcrt4.dll", "user32.dll"])

    def test_resource_section_starts_on_a_page_in_the_file(self):
        # Wine maps such a section from the file; any other it copies into private memory,
        # payload and all.
        offset = next(s.raw_pointer for s in pe_resources.pe_sections(LAUNCHER.read_bytes()) if s.name == ".rsrc")
        self.assertEqual(offset % 4096, 0, hex(offset))

    def test_has_no_signature_when_the_build_signs_nothing(self):
        data = LAUNCHER.read_bytes()
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        # The certificate table: entry 4 of a PE32 file's data directories.
        self.assertEqual(struct.unpack_from("<II", data, pe + 24 + 96 + 8 * 4), (0, 0))

    def test_takes_no_more_than_the_size_limit_counts_beyond_its_files(self):
        # The configure step refuses a payload by the launcher it would make: its files, and its
        # face, manifest and code at their largest. The built launcher stays within that.
        manifest = SOURCE_DIR / "payload" / "launcher.manifest"
        beyond = LAUNCHER.stat().st_size - sum(path.stat().st_size for path in PAYLOAD.values())
        self.assertLessEqual(beyond, pe_resources.MAX_FACE_AND_CODE_BYTES + manifest.stat().st_size)

    def test_carries_the_six_entries_and_no_other(self):
        found = [(t, n) for t, n, _ in resources(LAUNCHER) if t == "'BIN'"]
        self.assertEqual(sorted(int(n) for _, n in found),
                         sorted([*BIN_ENTRIES, pinned.ENTRY_LANGUAGE_NAME, pinned.ENTRY_SUMS]))
        files = {name: path.read_bytes() for name, path in PAYLOAD.items()}
        for entry, name in BIN_ENTRIES.items():
            with self.subTest(entry=entry):
                data = extract(LAUNCHER, "BIN", entry)
                held = [other for other, contents in files.items() if contents == data]
                self.assertEqual(held, [name], "the packaged files whose bytes entry %d holds" % entry)
        self.assertEqual(extract(LAUNCHER, "BIN", pinned.ENTRY_LANGUAGE_NAME), LANGUAGE_NAME.encode("cp1252") + b"\0")

    def test_sums_table_records_each_other_entrys_xxh32_once(self):
        table = extract(LAUNCHER, "BIN", pinned.ENTRY_SUMS)
        self.assertEqual(len(table) % 8, 0)
        recorded = [struct.unpack_from("<II", table, at) for at in range(0, len(table), 8)]
        entries = [*BIN_ENTRIES, pinned.ENTRY_LANGUAGE_NAME]
        self.assertEqual(sorted(entry for entry, _ in recorded), sorted(entries))
        for entry, sum_ in recorded:
            with self.subTest(entry=entry):
                self.assertEqual(sum_, xxh32(extract(LAUNCHER, "BIN", entry)))

    def test_icon_group_is_the_main_programs_first_image_for_image(self):
        main_program = PAYLOAD["Quorvane.exe"]
        first_group = next(n for t, n, _ in resources(main_program) if t == "14")
        images = icon_images(main_program, first_group)
        self.assertGreaterEqual(len(images), 3, "the demo program's icon has 16, 32 and 48 px")
        self.assertEqual(icon_images(LAUNCHER, pinned.ICON_GROUP), images)
        self.assertEqual([t for t, n, _ in resources(LAUNCHER) if t == "14"], ["14"], "one icon group")

    def test_version_resource_carries_the_main_programs_product(self):
        numbers, program = version_info(PAYLOAD["Quorvane.exe"])
        launcher_numbers, launcher = version_info(LAUNCHER)
        self.assertEqual(launcher_numbers, numbers)
        for name in ("ProductName", "CompanyName", "LegalCopyright", "ProductVersion", "FileVersion"):
            with self.subTest(name=name):
                self.assertTrue(program.get(name), "the demo program names its " + name)
                self.assertEqual(launcher.get(name), program[name])
        self.assertEqual(launcher["FileDescription"], program["ProductName"] + " Portable")
        self.assertEqual(launcher["OriginalFilename"], LAUNCHER.name)

    def test_a_main_program_that_is_no_program_gives_the_drawn_icon_and_our_strings(self):
        images = icon_images(INVALID_MAIN_PROGRAM_LAUNCHER, pinned.ICON_GROUP)
        self.assertEqual(sorted(struct.unpack_from("<BB2xHH", entry) for entry, _ in images),
                         [(16, 16, 1, 8), (32, 32, 1, 8)])
        _, strings = version_info(INVALID_MAIN_PROGRAM_LAUNCHER)
        self.assertEqual(strings["ProductName"], "Quorvane Portable")
        self.assertEqual(strings["OriginalFilename"], INVALID_MAIN_PROGRAM_LAUNCHER.name)


class Manifest(unittest.TestCase):
    ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
    SECURITY = "{urn:schemas-microsoft-com:asm.v3}"
    COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
    # Windows Vista, 7, 8, 8.1 and 10/11.
    SUPPORTED_OS = ["{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]

    def test_manifest_runs_as_invoker_on_vista_to_11_with_the_systems_code_page(self):
        self.assertIn(("24", "1"), [(t, n) for t, n, _ in resources(LAUNCHER)])
        root = ElementTree.fromstring(extract(LAUNCHER, "24", 1))
        self.assertEqual((root.tag, root.get("manifestVersion")), (self.ASSEMBLY + "assembly", "1.0"))
        levels = root.findall(".//%strustInfo/%ssecurity/%srequestedPrivileges/%srequestedExecutionLevel"
                              % ((self.SECURITY,) * 4))
        self.assertEqual([(e.get("level"), e.get("uiAccess")) for e in levels], [("asInvoker", "false")])
        systems = root.findall(".//%scompatibility/%sapplication/%ssupportedOS" % ((self.COMPATIBILITY,) * 3))
        self.assertEqual([e.get("Id") for e in systems], self.SUPPORTED_OS)
        self.assertEqual([e.tag for e in root.iter() if e.tag.endswith("activeCodePage")], [])


if __name__ == "__main__":
    unittest.main()
