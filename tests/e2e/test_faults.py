"""The launcher under faults and load: what the user sees, what stays on disk, the exit status."""
import os
import shutil
import subprocess
import threading
import time
import unittest
from pathlib import Path

from harness import (ARTIFACTS_DIR, PAYLOAD, PAYLOAD_NAMES, WINEPREFIX, LauncherTestCase, base_env,
                     find_window, folder_of_length, read_report, run_and_look_inside, run_launcher,
                     to_unix, to_windows, wait_for, work_folders)
from unprivileged import UnprivilegedCase

SATELLITE_WITHOUT_ENTRIES = Path(os.environ["SATELLITE_WITHOUT_ENTRIES"])
SATELLITE_WITH_ENTRIES = Path(os.environ["SATELLITE_WITH_ENTRIES"])
WITHOUT_SSLEAY = Path(os.environ["LAUNCHER_WITHOUT_SSLEAY"])
MARKER_DLL = Path(os.environ["MARKER_DLL"])
UNHARDENED_EXE = Path(os.environ["UNHARDENED_EXE"])
MESSAGES = {
    "ssleay32.dll": "Failed to extract ssleay32.dll",
    "libeay32.dll": "Failed to extract libeay32.dll",
    "Quorvane.exe": "Failed to extract Quorvane.exe",
    "ChineseSimplified.ini": "Failed to extract language.ini",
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
            reason = "cannot mount a tmpfs here: " + done.stderr.strip()
            if os.environ.get("CI"):
                test.fail(reason)
            test.skipTest(reason)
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

        run = run_launcher(self.launcher, self.display, env, cwd=self.start,
                           temp=windows or to_windows(temp), on_box=look)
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
                for name in written:
                    self.assertEqual(at_box[name], PAYLOAD[name].read_bytes(), name)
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
                for done in PAYLOAD_NAMES[:index]:
                    self.assertEqual(at_box[done], PAYLOAD[done].read_bytes(), done)
                partial = at_box[name]
                self.assertLess(len(partial), sizes[index])
                self.assertEqual(partial, PAYLOAD[name].read_bytes()[: len(partial)])
                # Once it is closed, all of them go, the partial one too, and the folder.
                self.assertEqual(folders, [])
                self.assertFolderHolds(temp, ["filler"] if room == 0 else [])


class Load(LauncherTestCase):
    def test_sixteen_launchers_at_once(self):
        launcher = self.place_launcher()
        count = 16
        runs, reports = [None] * count, []
        threads = []
        # Every main program waits until all of them run, so that the runs overlap for sure.
        release = self.dir / "release"
        for i in range(count):
            env, report = self.probe_env(wait_for=to_windows(release))
            reports.append(report)

            def go(i=i, env=env):
                runs[i] = run_launcher(launcher, self.display, env, timeout=300)

            threads.append(threading.Thread(target=go))
        for thread in threads:
            thread.start()
        try:
            self.assertTrue(wait_for(lambda: all(report.exists() for report in reports), timeout=240),
                            "all sixteen main programs run at once")
        finally:
            release.touch()
        for thread in threads:
            thread.join()
        self.assertEqual([run.returncode for run in runs], [0] * count)
        self.assertEqual([run.messages for run in runs], [[]] * count)
        seen = [read_report(report) for report in reports]
        folders = [s["current_directory"] for s in seen]
        self.assertEqual(len(set(folders)), count, "each run has its own work folder")
        for s in seen:
            work = s["current_directory"]
            self.assertEqual(s["command_line"], work + "\\Quorvane.exe " + to_windows(launcher.parent) + "\\")
            self.assertEqual(s["libeay32"].lower(), (work + "\\libeay32.dll").lower())
            self.assertEqual(s["ssleay32"].lower(), (work + "\\ssleay32.dll").lower())
        self.assertEqual(self.new_work_folders(), [], "nothing is left")


class LibrariesBesideTheLauncher(LauncherTestCase):
    """Resource libraries named as a framework would look for the launcher's language are never
    read: the store is always the launcher's own file."""

    NAMES = ("QuorvanePortableLOC.dll", "QuorvanePortableENU.dll")

    def test_one_carrying_a_whole_store_with_another_program_is_ignored(self):
        launcher = self.place_launcher()
        for name in self.NAMES:
            shutil.copyfile(SATELLITE_WITH_ENTRIES, launcher.with_name(name))
        env, report = self.probe_env()
        run, seen = run_and_look_inside(self, launcher, env, report)
        self.assertEqual(run.returncode, 0)
        # The library's main program would have shown "default library search".
        self.assertEqual(run.messages, [])
        self.assertEqual(sorted(seen), sorted(PAYLOAD_NAMES), "the packaged files, not the library's")
        for name in PAYLOAD_NAMES:
            with self.subTest(file=name):
                self.assertEqual(seen[name], PAYLOAD[name].read_bytes())
        self.assertEqual(read_report(report)["language"], "chinese(Simplified)")
        self.assertEqual(self.new_work_folders(), [])

    def test_one_without_entries_changes_nothing(self):
        launcher = self.place_launcher()
        for name in self.NAMES:
            shutil.copyfile(SATELLITE_WITHOUT_ENTRIES, launcher.with_name(name))
        env, report = self.probe_env()
        run = run_launcher(launcher, self.display, env)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [], "a normal run")
        self.assertEqual(read_report(report)["language"], "chinese(Simplified)")
        self.assertEqual(self.new_work_folders(), [])

    def test_no_code_of_one_ever_runs(self):
        launcher = self.place_launcher()
        satellite = launcher.with_name("QuorvanePortableLOC.dll")
        shutil.copyfile(MARKER_DLL, satellite)
        # The same library, loaded as programs normally load one, leaves its marker.
        folder = self.dir / "calibration"
        folder.mkdir()
        calibration = shutil.copyfile(MARKER_DLL, folder / "marker.dll")
        run_unhardened(self, folder, args=[to_windows(calibration)])
        self.assertTrue((folder / "marker.dll.loaded").exists(), "the marker library works")

        env, report = self.probe_env()
        run = run_launcher(launcher, self.display, env)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [])
        self.assertTrue(report.exists(), "a normal run")
        self.assertFalse(satellite.with_name(satellite.name + ".loaded").exists(),
                         "the library's entry point never ran")


def run_unhardened(test, folder, extra_env=None, args=()):
    """Runs, from `folder`, a program with the default library search that shows a box."""
    program = test.place_launcher("unhardened.exe", folder, source=UNHARDENED_EXE)
    run = run_launcher(program, test.display, extra_env, args=args)
    test.assertEqual(run.messages, ["default library search"])
    return run


class LibrarySearch(LauncherTestCase):
    """A library planted beside the launcher is never loaded into it; the main program still
    finds its own libraries in the work folder."""

    # Showing a message box makes the system load its theming library by name; allow a copy
    # beside the program to be taken for it, as a native library would be on Windows.
    PLANTED = "uxtheme.dll"
    PREFER_PLANTED = {"WINEDLLOVERRIDES": "mscoree,mshtml=;uxtheme=n,b"}

    def test_planted_library_is_not_loaded_but_the_main_program_loads_its_own(self):
        folder = self.dir / "downloads"
        folder.mkdir()
        planted = shutil.copyfile(MARKER_DLL, folder / self.PLANTED)
        marker = folder / (self.PLANTED + ".loaded")
        run_unhardened(self, folder, self.PREFER_PLANTED)
        self.assertTrue(marker.exists(), "a program with the default search loads the planted library")
        marker.unlink()

        stopping = self.place_launcher("Stopping.exe", folder, source=WITHOUT_SSLEAY)
        run = run_launcher(stopping, self.display, self.PREFER_PLANTED)
        self.assertEqual(run.messages, ["Failed to extract ssleay32.dll"])
        self.assertFalse(marker.exists(), "the launcher showed its box without loading the planted library")

        launcher = self.place_launcher(folder=folder)
        env, report = self.probe_env()
        env.update(self.PREFER_PLANTED)
        self.assertEqual(run_launcher(launcher, self.display, env).returncode, 0)
        seen = read_report(report)
        self.assertEqual(seen["libeay32"].lower(), (seen["current_directory"] + "\\libeay32.dll").lower())
        self.assertFalse(marker.exists())
        self.assertTrue(planted.exists())


class KilledLauncher(LauncherTestCase):
    def test_killed_while_the_main_program_runs(self):
        launcher = self.place_launcher("KilledLauncher.exe")
        release = self.dir / "release"
        env, report = self.probe_env(wait_for=to_windows(release))
        outcome = {}

        def run():
            outcome["run"] = run_launcher(launcher, self.display, env)

        runner = threading.Thread(target=run)
        runner.start()
        try:
            self.assertTrue(wait_for(report.exists, timeout=60), "the main program started")
            killed = subprocess.run(["wine", "taskkill", "/F", "/IM", launcher.name], env=base_env(),
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(killed.returncode, 0, killed.stdout + killed.stderr)
        finally:
            release.touch()  # the main program runs on to its end
        runner.join()
        self.assertEqual(outcome["run"].messages, [])
        self.assertNotIn("wine: Unhandled", outcome["run"].stderr)
        self.assertIsNone(find_window(self.display.name, "Program Error", timeout=2), "no crash dialog")
        # Once it has ended, the suite's prefix has no process left.
        subprocess.run(["wineserver", "-w"], env=base_env(), capture_output=True, timeout=60)
        work = to_unix(read_report(report)["current_directory"])
        self.assertFolderHolds(work, PAYLOAD_NAMES)


class MessageBoxAsSeen(LauncherTestCase):
    def test_screenshot_of_the_box(self):
        launcher = self.place_launcher(source=WITHOUT_SSLEAY)
        ARTIFACTS_DIR.mkdir(parents=True, exist_ok=True)
        shot = ARTIFACTS_DIR / "message-box.png"
        if shot.exists():
            shot.unlink()

        def screenshot(window):
            time.sleep(0.5)  # let it paint
            subprocess.run(["import", "-window", window, str(shot)], check=True,
                           env={"DISPLAY": self.display.name, "PATH": os.environ["PATH"]})

        run = run_launcher(launcher, self.display, on_box=screenshot)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, ["Failed to extract ssleay32.dll"])
        self.assertTrue(shot.exists())
        colours = image_colours(shot)
        self.assertTrue(any(r > 200 and 80 < g < 200 and b < 80 for r, g, b in colours),
                        "the exclamation-mark icon's orange")
        self.assertGreater(len(colours), 8, "a painted box, not a blank window")


def image_colours(png):
    """The distinct colours of an image, through ImageMagick."""
    histogram = subprocess.run(["convert", str(png), "-format", "%c", "histogram:info:-"],
                               capture_output=True, text=True, check=True).stdout
    colours = set()
    for line in histogram.splitlines():
        start = line.find("(")
        if start < 0:
            continue
        values = line[start + 1: line.find(")", start)].split(",")
        colours.add(tuple(int(float(v)) for v in values[:3]))
    return colours


if __name__ == "__main__":
    unittest.main()
