"""The launcher signed as the build signs it (tools/sign.py), with a throwaway certificate:
the signature verifies, the signed launcher runs and extracts its payload, and a changed byte
of its store breaks the signature."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from harness import LAUNCHER, PAYLOAD, PAYLOAD_NAMES, LauncherTestCase, run_and_look_inside
import pinned  # noqa: E402 (on the path through harness)

sys.path.insert(0, str(Path(os.environ["LAUNCHER_SOURCE_DIR"]) / "tests" / "build"))
import crafted  # noqa: E402

SIGN = Path(os.environ["LAUNCHER_SOURCE_DIR"]) / "tools" / "sign.py"
PASSWORD = "throwaway password"


def make_signer(folder):
    """A self-signed code-signing certificate and its key, encrypted with PASSWORD."""
    return crafted.throwaway_signer(folder, PASSWORD)


def verify(exe, cert):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(exe)],
                          capture_output=True, text=True)


def resource_offset(exe, type_, name):
    listing = subprocess.run(["wrestool", "-l", str(exe)], capture_output=True, text=True, check=True).stdout
    match = re.search(r"--type=%s --name=%s .*offset=0x([0-9a-f]+) size=(\d+)" % (re.escape(type_), name), listing)
    return int(match.group(1), 16), int(match.group(2))


class SignedLauncher(LauncherTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.keys = Path(tempfile.mkdtemp(prefix="signer-"))
        cls.cert, key = make_signer(cls.keys)
        cls.signed = cls.keys / "QuorvanePortable.exe"
        shutil.copyfile(LAUNCHER, cls.signed)
        subprocess.run([sys.executable, str(SIGN), "--cert", str(cls.cert), "--key", str(key), str(cls.signed)],
                       env=dict(os.environ, LAUNCHER_SIGN_PASSWORD=PASSWORD), check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.keys, ignore_errors=True)
        super().tearDownClass()

    def test_signature_verifies_against_the_certificate(self):
        done = verify(self.signed, self.cert)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("Signature verification: ok", done.stdout)

    def test_signed_launcher_extracts_the_payload_byte_for_byte(self):
        launcher = self.place_launcher(source=self.signed)
        env, report = self.probe_env()
        run, seen = run_and_look_inside(self, launcher, env, report)
        self.assertEqual((run.returncode, run.messages), (0, []))
        self.assertEqual(sorted(seen), sorted(PAYLOAD_NAMES))
        for name in PAYLOAD_NAMES:
            with self.subTest(file=name):
                self.assertEqual(seen[name], PAYLOAD[name].read_bytes())
        self.assertEqual(self.new_work_folders(), [])

    def test_one_changed_byte_of_the_store_fails_verification(self):
        offset, size = resource_offset(self.signed, "'BIN'", pinned.ENTRY_MAIN_PROGRAM)
        changed = self.dir / "changed.exe"
        data = bytearray(self.signed.read_bytes())
        data[offset + size // 2] ^= 0x01
        changed.write_bytes(data)
        done = verify(changed, self.cert)
        self.assertNotEqual(done.returncode, 0, done.stdout)
        self.assertIn("MISMATCH", done.stdout)


if __name__ == "__main__":
    unittest.main()
