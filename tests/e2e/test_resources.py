"""The built launcher as a file: a 32-bit GUI program with its payload and its own icon."""
import re
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import LAUNCHER, PAYLOAD

BIN_ENTRIES = {129: "ChineseSimplified.ini", 130: "libeay32.dll", 131: "ssleay32.dll", 132: "Quorvane.exe"}


def resources(exe):
    listing = subprocess.run(["wrestool", "-l", str(exe)], capture_output=True, text=True, check=True).stdout
    return re.findall(r"--type=(\S+) --name=(\S+) --language=(\d+)", listing)


def extract(exe, type_, name):
    return subprocess.run(["wrestool", "-x", "--raw", "--type=" + type_, "--name=" + str(name), str(exe)],
                          capture_output=True, check=True).stdout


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
        headers = subprocess.run(["i686-w64-mingw32-objdump", "-h", str(LAUNCHER)],
                                 capture_output=True, text=True, check=True).stdout
        offset = int(re.search(r"\.rsrc\s+\S+\s+\S+\s+\S+\s+(\S+)", headers).group(1), 16)
        self.assertEqual(offset % 4096, 0, hex(offset))

    def test_carries_the_five_entries_and_no_other(self):
        found = [(t, n) for t, n, _ in resources(LAUNCHER) if t == "'BIN'"]
        self.assertEqual(sorted(int(n) for _, n in found), [129, 130, 131, 132, 134])
        for entry, name in BIN_ENTRIES.items():
            with self.subTest(entry=entry):
                self.assertEqual(extract(LAUNCHER, "BIN", entry), PAYLOAD[name].read_bytes())
        self.assertEqual(extract(LAUNCHER, "BIN", 134), b"ChineseSimplified.ini\0")

    def test_icon_group_has_a_16_and_a_32_pixel_image_of_256_colours(self):
        group = extract(LAUNCHER, "14", 128)
        _, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((kind, count), (1, 2))
        images = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
        self.assertEqual(sorted((w, h, bits) for w, h, _, _, _, bits, _, _ in images), [(16, 16, 8), (32, 32, 8)])

    def test_version_resource_names_the_product(self):
        version = extract(LAUNCHER, "16", 1).decode("utf-16-le", "replace")
        for text in ("FileDescription", "ProductName", "Quorvane Portable", "FileVersion"):
            self.assertIn(text, version)


if __name__ == "__main__":
    unittest.main()
