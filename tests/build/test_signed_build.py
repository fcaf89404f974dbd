"""Signed builds: the signature, the same bytes from two folders, and the password's messages."""
import filecmp
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import crafted
from build_tree import BUILT_LAUNCHER, SOURCE_DIR, build_launcher, resource_section_offset

SIGN = SOURCE_DIR / "tools" / "sign.py"
SIGN_PASSWORD = "throwaway password"


class SignedBuild(unittest.TestCase):
    """Two builds signed with a throwaway certificate whose key has a password, at a fixed
    signing time, in different folders."""

    @classmethod
    def setUpClass(cls):
        cls.dir = Path(tempfile.mkdtemp(prefix="signed-"))
        cls.cert, cls.key = crafted.throwaway_signer(cls.dir, SIGN_PASSWORD)
        cls.env = dict(os.environ, LAUNCHER_SIGN_PASSWORD=SIGN_PASSWORD)
        # A fixed signing time for both builds, within the certificate's days.
        cls.env["SOURCE_DATE_EPOCH"] = str(int(time.time()))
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

    def test_the_signed_launcher_keeps_the_mode_of_the_unsigned_one(self):
        # Its execute bit above all: the signed launcher still runs from a shell.
        for built in self.built:
            with self.subTest(built=built.parent.parent.name):
                self.assertEqual(stat.S_IMODE(built.stat().st_mode), stat.S_IMODE(BUILT_LAUNCHER.stat().st_mode))
                self.assertTrue(built.stat().st_mode & stat.S_IXUSR)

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

    def sign_copy(self, *arguments, key=None, **env):
        copy = self.dir / "copy.exe"
        shutil.copyfile(BUILT_LAUNCHER, copy)
        environment = {k: v for k, v in dict(self.env, **env).items() if v is not None}
        return subprocess.run([sys.executable, str(SIGN), "--cert", str(self.cert), "--key", str(key or self.key),
                               *arguments, str(copy)], env=environment, capture_output=True, text=True)

    def other_key(self):
        """The key, with the same password, of another certificate."""
        folder = self.dir / "other"
        folder.mkdir(exist_ok=True)
        return crafted.throwaway_signer(folder, SIGN_PASSWORD)[1]

    def test_a_signing_says_who_signed_in_one_line(self):
        done = self.sign_copy()
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(len(lines), 1, done.stdout)
        self.assertRegex(lines[0], r"^copy\.exe: signed as CN=Throwaway Publisher \(LAUNCHER_SIGN_CERT, valid from "
                                   r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC to \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC\)$")

    def test_a_key_of_another_certificate_is_named_with_both_variables(self):
        # The configure step checks a key with a password only when the password is there; the
        # build always has it.
        other = self.other_key()
        message = ("LAUNCHER_SIGN_KEY: %s: not the private key of the certificate in LAUNCHER_SIGN_CERT (%s)"
                   % (other, self.cert))
        done = self.sign_copy(key=other)
        self.assertEqual(done.returncode, 1)
        self.assertIn("copy.exe: signing failed: " + message, done.stderr)
        self.assertNotIn("Failed to checking", done.stderr)
        for password, refused in ((SIGN_PASSWORD, True), (None, False)):
            with self.subTest(password_at_configure=password):
                environment = {k: v for k, v in dict(self.env, LAUNCHER_SIGN_PASSWORD=password).items()
                               if v is not None}
                checked = subprocess.run([sys.executable, str(SIGN), "--check", "--cert", str(self.cert),
                                          "--key", str(other)], env=environment, capture_output=True, text=True)
                self.assertEqual((checked.returncode, message in checked.stderr), (1, True) if refused else (0, False))

    def test_a_time_stamp_server_that_gives_none_names_its_variable(self):
        # Nothing listens on the discard port of this machine: the connection is refused at once.
        done = self.sign_copy("--timestamp-url", "http://127.0.0.1:9/")
        self.assertEqual(done.returncode, 1)
        self.assertIn("copy.exe: signing failed: the time-stamp server http://127.0.0.1:9/ gave no time stamp", done.stderr)
        self.assertIn("set LAUNCHER_SIGN_TIMESTAMP_URL to another RFC 3161 server, or leave it empty", done.stderr)
        self.assertNotIn('the "-t" option', done.stderr)

    def test_a_missing_or_wrong_password_is_named(self):
        cases = [(None, "the key has a password, and LAUNCHER_SIGN_PASSWORD is not set in the build's environment"),
                 ("not the password", "LAUNCHER_SIGN_PASSWORD does not open the key " + str(self.key))]
        for password, message in cases:
            with self.subTest(password=password):
                done = self.sign_copy(LAUNCHER_SIGN_PASSWORD=password)
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)
                self.assertNotIn("Traceback", done.stderr)

    def test_a_certificate_outside_its_days_signs_with_a_warning_giving_its_dates(self):
        valid = subprocess.run(["openssl", "x509", "-in", str(self.cert), "-noout", "-startdate", "-enddate"],
                               capture_output=True, text=True, check=True).stdout
        self.assertNotIn("warning", self.sign_copy().stderr)
        for epoch, state in (("4102444800", "has expired"), ("946684800", "is not yet valid")):
            with self.subTest(state=state):
                done = self.sign_copy(SOURCE_DATE_EPOCH=epoch)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("warning: LAUNCHER_SIGN_CERT: %s: the certificate %s" % (self.cert, state), done.stderr)
                # openssl's own reading of the dates, in the warning's form.
                for line in valid.splitlines():
                    moment = time.strptime(line.split("=", 1)[1], "%b %d %H:%M:%S %Y GMT")
                    self.assertIn(time.strftime("%Y-%m-%d %H:%M:%S UTC", moment), done.stderr)

    def test_the_password_is_kept_in_no_file_of_the_build(self):
        for path in (self.dir / "first" / "build").rglob("*"):
            if path.is_file() and not path.is_symlink():
                with self.subTest(file=path.name):
                    self.assertNotIn(SIGN_PASSWORD.encode(), path.read_bytes())


if __name__ == "__main__":
    unittest.main()
