"""The build itself: payload inputs that stop the configure step, the language name entry,
builds in different folders that give the same bytes, and signed builds."""
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ["LAUNCHER_SOURCE_DIR"])
BUILT_LAUNCHER = Path(os.environ["LAUNCHER_EXE"])
TOOLCHAIN = SOURCE_DIR / "cmake" / "toolchain-mingw-i686.cmake"
WRITE_LANGUAGE_NAME = SOURCE_DIR / "payload" / "write_language_name.py"
SIGN = SOURCE_DIR / "payload" / "sign.py"
SIGN_PASSWORD = "throwaway password"


def configure(source, build, *options):
    return subprocess.run(["cmake", "-S", str(source), "-B", str(build), "-DCMAKE_TOOLCHAIN_FILE=" + str(TOOLCHAIN),
                           "-DCMAKE_BUILD_TYPE=Release", *options],
                          capture_output=True, text=True, timeout=600)


def build_launcher(test, folder, *options, env=None):
    """Configures and builds the launcher from a copy of the sources in `folder`; its path."""
    source, build = folder / "src", folder / "build"
    copy_sources(source)
    done = configure(source, build, *options)
    test.assertEqual(done.returncode, 0, done.stderr)
    done = subprocess.run(["cmake", "--build", str(build), "--target", "QuorvanePortable",
                           "-j", str(os.cpu_count() or 2)], capture_output=True, text=True, timeout=900,
                          env=env)
    test.assertEqual(done.returncode, 0, done.stdout + done.stderr)
    return build / "QuorvanePortable.exe"


def resource_section_offset(exe):
    headers = subprocess.run(["i686-w64-mingw32-objdump", "-h", str(exe)], capture_output=True, text=True,
                             check=True).stdout
    return int(re.search(r"\.rsrc\s+\S+\s+\S+\s+\S+\s+(\S+)", headers).group(1), 16)


def copy_sources(target):
    """The checkout's files (or, outside a checkout, the tree without its build folders)."""
    listed = subprocess.run(["git", "-C", str(SOURCE_DIR), "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], capture_output=True)
    if listed.returncode == 0 and listed.stdout:
        for name in listed.stdout.decode().split("\0"):
            if name and (SOURCE_DIR / name).is_file():
                (target / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(SOURCE_DIR / name, target / name)
    else:
        shutil.copytree(SOURCE_DIR, target, dirs_exist_ok=True, ignore=shutil.ignore_patterns("build", ".git"))


class ConfigureErrors(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="configure-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_bad_inputs_stop_the_configure_step_with_a_message(self):
        text = self.dir / "not-a-program.exe"
        text.write_text("This file is no program.\n")
        cut = self.dir / "cut.exe"
        cut.write_bytes(BUILT_LAUNCHER.read_bytes()[:4096])
        cases = [
            (["-DLAUNCHER_MAIN_PROGRAM=" + str(text)], "not a PE file"),
            (["-DLAUNCHER_MAIN_PROGRAM=" + str(cut)], "truncated"),
            (["-DLAUNCHER_ICON=" + str(text)], "not an .ico file"),
            (["-DLAUNCHER_SIGN_CERT=" + str(text)], "LAUNCHER_SIGN_CERT and LAUNCHER_SIGN_KEY: give both, or neither"),
            (["-DLAUNCHER_MAIN_PROGRAM=/no/such/Quorvane.exe"], "LAUNCHER_MAIN_PROGRAM: no such file"),
            (["-DLAUNCHER_LIBEAY=" + str(self.dir)], "LAUNCHER_LIBEAY: no such file"),
            (["-DLAUNCHER_LANGUAGE_NAME=\u65e5\u672c\u8a9e.ini"], "cannot be written in code page 1252"),
            (["-DLAUNCHER_LANGUAGE_NAME=x.ini", "-DLAUNCHER_CODE_PAGE=99999"], "code page 99999 is not known"),
            # The launcher's own rule for the name, one row for each part of it.
            (["-DLAUNCHER_LANGUAGE_NAME=..\\evil.ini"], "holds a character that a file name cannot hold"),
            (["-DLAUNCHER_LANGUAGE_NAME=Z:/Users/me/notes.ini"], "holds a character that a file name cannot hold"),
            (["-DLAUNCHER_LANGUAGE_NAME="], "is empty"),
            (["-DLAUNCHER_LANGUAGE_NAME=.."], "is . or .."),
            (["-DLAUNCHER_LANGUAGE_NAME=lang.ini."], "ends with a dot or a blank"),
            (["-DLAUNCHER_LANGUAGE_NAME=com1 .ini"], "is a reserved device name"),
            (["-DLAUNCHER_LANGUAGE_NAME=LIBEAY32.dll"], "is the name of another packaged file"),
            # 130 characters, but 256 bytes in code page 936.
            (["-DLAUNCHER_LANGUAGE_NAME=" + "\u7b80" * 126 + ".ini", "-DLAUNCHER_CODE_PAGE=936"],
             "takes more than 255 bytes"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                done = configure(SOURCE_DIR, self.dir / "b", *options)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(message, " ".join(done.stderr.split()))
                shutil.rmtree(self.dir / "b", ignore_errors=True)


class AcceptedNames(unittest.TestCase):
    def test_names_the_launcher_takes_configure(self):
        # A double-byte character whose trail byte has a backslash's value (U+4E57 in code page
        # 936 is 81 5C) is no separator; blanks and several dots are fine.
        cases = [("\u4e57.ini", "936"), ("Chinese Simplified.v2.ini", "1252")]
        with tempfile.TemporaryDirectory(prefix="configure-") as folder:
            for name, code_page in cases:
                with self.subTest(name=name):
                    done = configure(SOURCE_DIR, Path(folder) / "b", "-DLAUNCHER_LANGUAGE_NAME=" + name,
                                     "-DLAUNCHER_CODE_PAGE=" + code_page)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    shutil.rmtree(Path(folder) / "b", ignore_errors=True)


class LanguageNameEntry(unittest.TestCase):
    def test_name_is_stored_in_the_target_code_page_with_one_nul(self):
        cases = [
            ("ChineseSimplified.ini", "1252", b"ChineseSimplified.ini\0"),
            ("Fran\u00e7ais.ini", "1252", b"Fran\xe7ais.ini\0"),
            ("\u7b80\u4f53\u4e2d\u6587.ini", "936", "\u7b80\u4f53\u4e2d\u6587".encode("gbk") + b".ini\0"),
            ("\u65e5\u672c\u8a9e.ini", "932", "\u65e5\u672c\u8a9e".encode("cp932") + b".ini\0"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for name, code_page, expected in cases:
                with self.subTest(name=name, code_page=code_page):
                    output = Path(folder) / "name.bin"
                    subprocess.run([sys.executable, str(WRITE_LANGUAGE_NAME), "--name", name,
                                    "--code-page", code_page, "--output", str(output)], check=True)
                    self.assertEqual(output.read_bytes(), expected)


class ReproducibleBuild(unittest.TestCase):
    def test_two_folders_give_byte_identical_executables(self):
        with tempfile.TemporaryDirectory(prefix="repro-") as folder:
            built = []
            for name in ("first", "a-second-folder-with-a-longer-name"):
                built.append(build_launcher(self, Path(folder) / name))
                self.assertNotIn(str(Path(folder) / name).encode(), built[-1].read_bytes())
            self.assertTrue(filecmp.cmp(built[0], built[1], shallow=False), "the two builds differ")
            self.assertTrue(filecmp.cmp(built[0], BUILT_LAUNCHER, shallow=False),
                            "a build in the project's own folder gives the same bytes")


class SignedBuild(unittest.TestCase):
    """Two builds signed with a throwaway certificate whose key has a password, at a fixed
    signing time, in different folders."""

    @classmethod
    def setUpClass(cls):
        cls.dir = Path(tempfile.mkdtemp(prefix="signed-"))
        cls.cert, cls.key = cls.dir / "cert.pem", cls.dir / "key.pem"
        cls.env = dict(os.environ, LAUNCHER_SIGN_PASSWORD=SIGN_PASSWORD, SOURCE_DATE_EPOCH="1766000000")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-sha256", "-days", "2",
                        "-subj", "/CN=Throwaway Publisher", "-addext", "extendedKeyUsage=codeSigning",
                        "-keyout", str(cls.key), "-out", str(cls.cert), "-passout", "env:LAUNCHER_SIGN_PASSWORD"],
                       env=cls.env, capture_output=True, check=True)
        options = ["-DLAUNCHER_SIGN_CERT=" + str(cls.cert), "-DLAUNCHER_SIGN_KEY=" + str(cls.key)]
        cls.built = [build_launcher(unittest.TestCase(), cls.dir / name, *options, env=cls.env)
                     for name in ("first", "a-second-folder-with-a-longer-name")]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_signature_verifies_and_the_resources_stay_on_a_page(self):
        done = subprocess.run(["osslsigncode", "verify", "-CAfile", str(self.cert), "-in", str(self.built[0])],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(resource_section_offset(self.built[0]) % 4096, 0)

    def test_two_folders_give_byte_identical_signed_executables(self):
        self.assertTrue(filecmp.cmp(self.built[0], self.built[1], shallow=False), "the two signed builds differ")

    def test_the_build_signs_the_unsigned_launcher_as_sign_py_does(self):
        # So the end-to-end tests, which sign a copy of the unsigned launcher, run what a
        # signed build gives.
        copy = self.dir / "copy.exe"
        shutil.copyfile(BUILT_LAUNCHER, copy)
        subprocess.run([sys.executable, str(SIGN), "--cert", str(self.cert), "--key", str(self.key), str(copy)],
                       env=self.env, check=True)
        self.assertTrue(filecmp.cmp(copy, self.built[0], shallow=False))

    def test_the_password_is_kept_in_no_file_of_the_build(self):
        for path in (self.dir / "first" / "build").rglob("*"):
            if path.is_file() and not path.is_symlink():
                with self.subTest(file=path.name):
                    self.assertNotIn(SIGN_PASSWORD.encode(), path.read_bytes())


if __name__ == "__main__":
    unittest.main()
