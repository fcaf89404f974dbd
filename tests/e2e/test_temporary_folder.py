"""The temporary folder under faults: missing, a file, a device, on a missing drive, quoted, on
a read-only file system, not to be written or read, too deep to write in or to enter, or on a
small disk that fills up during each write. What the user sees, what stays on disk, the exit
status."""
import os
import subprocess
import unittest

from harness import (LANGUAGE_NAME, PAYLOAD, PAYLOAD_NAMES, WINEPREFIX, LauncherTestCase,
                     folder_of_length, run_launcher_with_temp, to_windows, unavailable_here,
                     work_folders)
from unprivileged import UnprivilegedCase

MESSAGES = {
    "ssleay32.dll": "Failed to extract ssleay32.dll",
    "libeay32.dll": "Failed to extract libeay32.dll",
    "Quorvane.exe": "Failed to extract Quorvane.exe",
    LANGUAGE_NAME: "Failed to extract language.ini",
}
PAGE = 4096


def pages(size):
    return (size + PAGE - 1) // PAGE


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
        self.assertEqual(run.messages, ["Failed to extract ssleay32.dll"])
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


class DeepTemporaryFolder(StartDirectoryCase):
    def test_full_path_of_260_characters_cannot_be_written(self):
        # The temporary folder (with its backslash), the 36-character folder name, a backslash
        # and "ssleay32.dll" make the full path of the first file. At 259 characters the
        # twelve-character names fit, and the longer language file's name does not. Either way
        # the files written so far go once the message is closed, and so does the folder.
        cases = [
            (259, ["ssleay32.dll", "libeay32.dll", "Quorvane.exe"], "Failed to extract language.ini"),
            (260, [], "Failed to extract ssleay32.dll"),
        ]
        for full_length, written, message in cases:
            with self.subTest(full_path_length=full_length):
                temp = folder_of_length(self.dir, full_length - len("ssleay32.dll") - 1 - 36 - 1)
                run, folders = self.run_with_temp(temp)
                self.assertEqual(run.messages, [message])
                self.assertEqual(len(self.at_box), 1)
                at_box = list(self.at_box.values())[0]
                self.assertEqual(sorted(at_box), sorted(written))
                self.assertPayloadCopies(at_box, written)
                self.assertEqual(folders, [], "nothing is left")

    def test_work_folder_too_deep_to_be_entered_is_removed_again(self):
        # Under Wine a folder can be created where its path (the temporary folder's and 36
        # characters) is too long to be made the current directory: from a temporary folder of
        # 225 characters on, its backslash included. Such a run says it could not write the
        # first file, and leaves nothing.
        for temp_length in (225, 240):
            with self.subTest(temp_length=temp_length):
                temp = folder_of_length(self.dir, temp_length - 1)
                run, folders = self.run_with_temp(temp)
                self.assertEqual(run.messages, ["Failed to extract ssleay32.dll"])
                self.assertEqual(run.captions, [self.launcher.stem])
                self.assertEqual(folders, [], "the folder it made is gone again")
                self.assertFolderHolds(temp, [])


class DiskFull(StartDirectoryCase):
    def test_space_runs_out_during_each_write(self):
        sizes = [PAYLOAD[name].stat().st_size for name in PAYLOAD_NAMES]
        for index, name in enumerate(PAYLOAD_NAMES):
            with self.subTest(running_out_during=name):
                # Room for the files before this one and for all but the last page of it.
                room = sum(pages(size) for size in sizes[:index]) + pages(sizes[index]) - 1
                temp = self.dir / ("small-disk-%d" % index)
                Mount(self, temp, "size=%dk" % (room * PAGE // 1024 or 4))
                if room == 0:
                    # tmpfs cannot be smaller than a page: fill that page first.
                    (temp / "filler").write_bytes(b"\0" * PAGE)
                run, folders = self.run_with_temp(temp)
                self.assertEqual(run.messages, [MESSAGES[name]])
                # While the message is up: the files before, and part of this one.
                self.assertEqual(len(self.at_box), 1)
                at_box = list(self.at_box.values())[0]
                self.assertEqual(sorted(at_box), sorted(PAYLOAD_NAMES[: index + 1]))
                self.assertPayloadCopies(at_box, PAYLOAD_NAMES[:index])
                partial = at_box[name]
                self.assertLess(len(partial), sizes[index])
                self.assertEqual(partial, PAYLOAD[name].read_bytes()[: len(partial)])
                # Once it is closed, all of them go, the partial one too, and the folder.
                self.assertEqual(folders, [])
                self.assertFolderHolds(temp, ["filler"] if room == 0 else [])


if __name__ == "__main__":
    unittest.main()
