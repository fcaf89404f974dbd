"""The temporary folder under faults: missing, a file, a device, on a missing drive, quoted, on
a read-only file system, not to be written or read. What the user sees, what stays on disk, the
exit status. (Folders too deep or too small for the files: test_temporary_folder_room.py.)"""
import os
import subprocess
import unittest

from harness import (EXTRACT_FAILED, WINEPREFIX, LauncherTestCase, run_launcher_with_temp, to_windows,
                     unavailable_here, work_folders)
from unprivileged import UnprivilegedCase


class Mount:
    """A small tmpfs of the test's own; unmounted again at the end."""

    def __init__(self, test, path, options):
        path.mkdir(parents=True, exist_ok=True)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(path)],
                              capture_output=True, text=True)
        if done.returncode != 0:
            unavailable_here("cannot mount a tmpfs here: " + done.stderr.strip())
        test.addCleanup(subprocess.run, ["umount", "-l", str(path)], capture_output=True)


class StartDirectoryCase(LauncherTestCase):
    """Runs the launcher from a start directory of its own, to see that nothing lands there."""

    def setUp(self):
        super().setUp()
        self.start = self.dir / "start"
        self.launcher = self.place_launcher(folder=self.start)

    def run_with_temp(self, temp, windows=None):
        """Runs the launcher with `temp` (a Unix path) as its temporary folder, or with TMP and
        TEMP set to `windows` when given (`temp` is then only looked at); the exit status
        is 0, nothing is started and nothing lands in the start directory on every such path.
        Gives the run and the work folders found in `temp` afterwards; `self.at_box` holds
        what the work folders held while the message box was up."""
        env, report = self.probe_env()
        self.at_box = {}

        def look(_window):
            for folder in work_folders(temp) if temp.is_dir() else []:
                self.at_box[folder] = {p.name: p.read_bytes() for p in (temp / folder).iterdir()}

        run = run_launcher_with_temp(self.launcher, self.display, windows or to_windows(temp), env,
                                     cwd=self.start, on_box=look)
        self.assertEqual(run.returncode, 0)
        self.assertFalse(report.exists(), "nothing started")
        self.assertFolderHolds(self.start, [self.launcher.name])
        return run, sorted(work_folders(temp)) if temp.is_dir() else []


class NoWorkFolder:
    """For temporary folders in which no work folder can be made: the run says so at once, as
    the first file's failure, and ends, having written nothing anywhere."""

    def run_with_temp(self, temp, windows=None):
        run, folders = super().run_with_temp(temp, windows)
        self.assertEqual(run.messages, [EXTRACT_FAILED["ssleay32.dll"]])
        self.assertEqual(run.captions, [self.launcher.stem])
        self.assertEqual(self.at_box, {}, "no work folder, not even while the box was up")
        self.assertEqual(folders, [])
        self.assertEqual(self.new_work_folders(), [])


class TemporaryFolderFaults(NoWorkFolder, StartDirectoryCase):
    def test_missing(self):
        missing = self.dir / "no-such-folder"
        self.run_with_temp(missing)
        self.assertFalse(missing.exists())

    def test_a_file(self):
        file = self.dir / "temp-is-a-file"
        file.write_bytes(b"not a folder")
        self.run_with_temp(file)
        self.assertEqual(file.read_bytes(), b"not a folder")

    def test_on_a_read_only_file_system(self):
        temp = self.dir / "read-only-temp"
        Mount(self, temp, "ro,size=64k")
        self.run_with_temp(temp)
        self.assertFolderHolds(temp, [])

    def test_named_by_no_folder_path(self):
        # Under Wine, TMP naming a device (NUL, CON, or NUL in a folder) gives a device path
        # (\\.\...) as the temporary folder, in which no folder can be made; a quoted path is taken
        # as relative to the current directory, quotes and all, and is no valid name. A launcher
        # that took the quotes off, or fell back to the start directory, would write into the
        # folder named.
        folder = self.dir / "quoted"
        folder.mkdir()
        self.assertFalse(os.path.lexists(WINEPREFIX / "dosdevices" / "r:"), "there is no drive R:")
        cases = [
            ("a device", "NUL"),
            ("the console", "CON"),
            ("a device in a folder", to_windows(folder) + "\\NUL"),
            ("a missing drive", "R:\\Temp"),
            ("a quoted path", '"%s"' % to_windows(folder)),
            ("a quoted path with its backslash", '"%s\\"' % to_windows(folder)),
        ]
        for label, value in cases:
            with self.subTest(label, tmp=value):
                self.run_with_temp(folder, windows=value)
                self.assertFolderHolds(folder, [])


class TemporaryFolderPermissions(NoWorkFolder, StartDirectoryCase, UnprivilegedCase):
    """Temporary folders that the user running the launcher may not write or read."""

    def test_cannot_be_written_or_read(self):
        # Under Wine a folder that cannot be read refuses every new name in it, even with write
        # and search permission, and cannot be made current.
        cases = [(0o555, "cannot be written"), (0o333, "cannot be read"), (0o000, "no access")]
        for mode, what in cases:
            with self.subTest(temp=what, mode=oct(mode)):
                temp = self.user_folder("temp-%o" % mode, mode)
                self.run_with_temp(temp)
                self.assertFolderHolds(temp, [])


if __name__ == "__main__":
    unittest.main()
