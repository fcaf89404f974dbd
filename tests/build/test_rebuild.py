"""Rebuilds follow the inputs' bytes, not their times: a payload file or icon replaced by one
with other bytes and an older time is checked as the configure step checks it and rebuilt into
the launcher, and a build with nothing changed rebuilds nothing."""
import os
import re
import shutil
import tempfile
import unittest
from pathlib import Path

import crafted
from build_tree import SOURCE_DIR, build_again, build_launcher, pe_resources, run_build

DEMO = {"LAUNCHER_MAIN_PROGRAM": os.environ["PAYLOAD_MAIN_PROGRAM"], "LAUNCHER_LIBEAY": os.environ["PAYLOAD_LIBEAY"],
        "LAUNCHER_SSLEAY": os.environ["PAYLOAD_SSLEAY"], "LAUNCHER_LANGUAGE_FILE": os.environ["PAYLOAD_LANGUAGE_FILE"]}
DEMO_MAIN = Path(DEMO["LAUNCHER_MAIN_PROGRAM"]).name
# A time long before any build: the file looks older than everything the build made.
LONG_AGO = 946684800  # 2000-01-01


def entry_ids():
    header = (SOURCE_DIR / "payload" / "payload_ids.h").read_text()
    return {name: int(value) for name, value in re.findall(r"^#define (IDR_\w+) (\d+)$", header, re.M)}


def entry(exe, name):
    """The bytes of the payload entry `name` (IDR_...) in the launcher."""
    resources = pe_resources.read_resources(Path(exe).read_bytes())
    return next(bytes(r.data) for r in resources if r.type == "BIN" and r.name == entry_ids()[name])


def language_file_and_icon_images(exe):
    """The language file's entry in the launcher, and the data of its icon images."""
    resources = pe_resources.read_resources(Path(exe).read_bytes())
    language = [bytes(r.data) for r in resources if r.type == "BIN" and r.name == entry_ids()["IDR_LANGUAGE_FILE"]]
    images = [bytes(r.data) for r in resources if r.type == pe_resources.RT_ICON]
    return language, images


class Rebuild(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="rebuild-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_the_launcher_follows_the_bytes_of_its_inputs_whatever_their_times(self):
        inputs = self.dir / "inputs"
        inputs.mkdir()
        options = []
        for variable, demo_file in DEMO.items():
            copy = inputs / Path(demo_file).name
            shutil.copyfile(demo_file, copy)
            options.append("-D%s=%s" % (variable, copy))
        language, icon = inputs / Path(DEMO["LAUNCHER_LANGUAGE_FILE"]).name, inputs / "launcher.ico"
        icon.write_bytes(crafted.ico((32, b"first image " * 8)))
        options += ["-DLAUNCHER_LANGUAGE_NAME=ChineseSimplified.ini", "-DLAUNCHER_ICON=" + str(icon)]
        exe = build_launcher(self, self.dir, *options)
        self.assertEqual(language_file_and_icon_images(exe), ([language.read_bytes()], [b"first image " * 8]))

        with self.subTest("a build with nothing changed"):
            before = exe.stat().st_mtime_ns
            output = build_again(self, self.dir / "build")
            self.assertEqual(exe.stat().st_mtime_ns, before)
            for step in ("Linking", "Building RC", "Taking the face"):
                self.assertNotIn(step, output)

        with self.subTest("inputs replaced by others with older times"):
            language.write_bytes(b"[Info]\r\nLanguage=replaced\r\n")
            icon.write_bytes(crafted.ico((32, b"other image " * 8)))
            for path in (language, icon):
                os.utime(path, (LONG_AGO, LONG_AGO))
            build_again(self, self.dir / "build")
            self.assertEqual(language_file_and_icon_images(exe),
                             ([b"[Info]\r\nLanguage=replaced\r\n"], [b"other image " * 8]))

        libeay, ssleay = inputs / Path(DEMO["LAUNCHER_LIBEAY"]).name, inputs / Path(DEMO["LAUNCHER_SSLEAY"]).name
        with self.subTest("a library replaced by the other with an older time"):
            launcher = exe.read_bytes()
            shutil.copyfile(ssleay, libeay)
            os.utime(libeay, (LONG_AGO, LONG_AGO))
            # The configure step's own message for these files, from the same rule.
            _, problems = pe_resources.check_payload(str(inputs / DEMO_MAIN), (str(libeay), str(ssleay)), str(language),
                                                     str(SOURCE_DIR / "payload" / "launcher.manifest"), True)
            self.assertEqual(len(problems), 1, problems)
            self.assertIn("LAUNCHER_LIBEAY: %s: " % libeay, problems[0])
            # Twice: a refused file leaves the stamp as it was, so the next build checks it again.
            for attempt in ("first", "second"):
                done = run_build(self.dir / "build")
                output = " ".join((done.stdout + done.stderr).split())
                self.assertNotEqual(done.returncode, 0, "%s build: %s" % (attempt, output))
                self.assertIn(problems[0], output, attempt)
                self.assertEqual(exe.read_bytes(), launcher, attempt)

        with self.subTest("the library put back with an older time"):
            shutil.copyfile(DEMO["LAUNCHER_LIBEAY"], libeay)
            os.utime(libeay, (LONG_AGO, LONG_AGO))
            build_again(self, self.dir / "build")
            self.assertEqual(entry(exe, "IDR_LIBEAY"), libeay.read_bytes())


if __name__ == "__main__":
    unittest.main()
