"""Builds in different folders, the project's own among them, give the same bytes."""
import filecmp
import tempfile
import unittest
from pathlib import Path

from build_tree import BUILT_LAUNCHER, build_launcher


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


if __name__ == "__main__":
    unittest.main()
