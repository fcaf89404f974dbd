"""Builds in different folders, the project's own among them, give the same bytes; and the copy
of the sources that every build check starts from."""
import filecmp
import os
import shutil
import tempfile
import unittest
from pathlib import Path
from unittest import mock

from build_tree import BUILT_LAUNCHER, build_launcher, copy_sources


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


class SourceCopy(unittest.TestCase):
    """Outside a checkout (a source archive), and on a machine without git, the copy is the
    tree without its top-level build folder: a folder named build further down is a source."""

    def test_outside_a_checkout_only_the_top_level_build_folder_is_left_out(self):
        git = shutil.which("git")
        paths = {"no git on the PATH": ""}
        if git:
            paths["git, but no checkout"] = str(Path(git).parent)
        for label, path in paths.items():
            with self.subTest(label), tempfile.TemporaryDirectory(prefix="copy-") as folder:
                tree, target = Path(folder) / "tree", Path(folder) / "copy"
                for name in ("CMakeLists.txt", "build/CMakeCache.txt", "tests/build/build_tree.py",
                             "payload/build/x.rc", ".git/HEAD"):
                    (tree / name).parent.mkdir(parents=True, exist_ok=True)
                    (tree / name).write_text(name)
                # git must not take the folder above for the checkout.
                with mock.patch.dict(os.environ, {"PATH": path, "GIT_CEILING_DIRECTORIES": folder}):
                    copy_sources(target, tree)
                copied = sorted(p.relative_to(target).as_posix() for p in target.rglob("*") if p.is_file())
                self.assertEqual(copied, ["CMakeLists.txt", "payload/build/x.rc", "tests/build/build_tree.py"])


if __name__ == "__main__":
    unittest.main()
