"""Nothing beside the launcher, in its store or in a path steers it elsewhere: the language
name stays a plain file name, paths are read exactly, and the work folder is its user's alone."""
import os
import shutil
import subprocess
import sys
import threading
import unittest
from pathlib import Path

from harness import (EXTRACT_FAILED, LANGUAGE_NAME, LAUNCHER, PAYLOAD_NAMES, TESTS_DIR, WINE_DLL_OVERRIDES, WINE_ENV,
                     LauncherTestCase, pinned, read_report, run_and_look_inside, run_launcher, run_launcher_with_temp,
                     to_windows, unavailable_here, wait_for, work_folders)
from unprivileged import AS_USER, FOLDER, reachable_folder, unavailable

sys.path.insert(0, str(TESTS_DIR.parent / "tools"))
import pe_resources  # noqa: E402

ESCAPING_LANGUAGE_NAME = Path(os.environ["LAUNCHER_ESCAPING_LANGUAGE_NAME"])
SATELLITE_WITHOUT_ENTRIES = Path(os.environ["SATELLITE_WITHOUT_ENTRIES"])
SATELLITE_WITH_ENTRIES = Path(os.environ["SATELLITE_WITH_ENTRIES"])
WITHOUT_SSLEAY = Path(os.environ["LAUNCHER_WITHOUT_SSLEAY"])
WITHOUT_SUMS = Path(os.environ["LAUNCHER_WITHOUT_SUMS"])
MARKER_DLL = Path(os.environ["MARKER_DLL"])
UNHARDENED_EXE = Path(os.environ["UNHARDENED_EXE"])
SUPERSCRIPT_LANGUAGE_NAME = Path(os.environ["LAUNCHER_SUPERSCRIPT_LANGUAGE_NAME"])
# A locale whose ANSI code page is 1252, which cannot hold "Ł" (it would best-fit it to "L").
CODE_PAGE_1252 = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}


class EscapingLanguageName(LauncherTestCase):
    def test_a_store_naming_a_file_outside_the_work_folder_touches_nothing(self):
        # The store says "..\evil.ini": the temporary folder's own file of that name.
        users_file = self.temp_dir / "evil.ini"
        users_file.write_bytes(b"the user's own notes")
        self.addCleanup(users_file.unlink)
        before = sorted(p.name for p in self.temp_dir.iterdir())
        launcher = self.place_launcher(source=ESCAPING_LANGUAGE_NAME)
        env, report = self.probe_env()
        run = run_launcher(launcher, self.display, env)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [EXTRACT_FAILED[LANGUAGE_NAME]])
        self.assertFalse(report.exists(), "the main program was not started")
        self.assertEqual(users_file.read_bytes(), b"the user's own notes")
        self.assertEqual(sorted(p.name for p in self.temp_dir.iterdir()), before,
                         "nothing was written beside the work folder, and the work folder went")


class DamagedCopy(LauncherTestCase):
    """A launcher damaged after the build, as a failing disk or a broken download leaves it."""

    def assertDamagedRun(self, launcher):
        env, report = self.probe_env()
        run = run_launcher(launcher, self.display, env)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [pinned.MESSAGE_DAMAGED])
        self.assertEqual(run.captions, [launcher.stem], "the box was shown")
        self.assertFalse(report.exists(), "the main program was not started")
        self.assertEqual(self.new_work_folders(), [], "nothing of the run stays")

    def test_one_byte_changed_in_any_entry_starts_nothing_and_leaves_nothing(self):
        built = LAUNCHER.read_bytes()
        entries = {r.name: r for r in pe_resources.read_resources(built) if r.type == "BIN"}
        for entry in (pinned.ENTRY_SSLEAY, pinned.ENTRY_LIBEAY, pinned.ENTRY_MAIN_PROGRAM,
                      pinned.ENTRY_LANGUAGE_FILE, pinned.ENTRY_LANGUAGE_NAME):
            with self.subTest(entry=entry):
                damaged = bytearray(built)
                at = entries[entry].offset + len(entries[entry].data) // 2
                damaged[at] ^= 0x10
                launcher = self.dir / ("damaged-%d" % entry) / "QuorvanePortable.exe"
                launcher.parent.mkdir()
                launcher.write_bytes(damaged)
                self.assertDamagedRun(launcher)

    def test_a_store_without_its_sums_is_damaged(self):
        self.assertDamagedRun(self.place_launcher(source=WITHOUT_SUMS))


class SuperscriptLanguageName(LauncherTestCase):
    def test_a_store_naming_a_superscript_device_writes_nothing(self):
        # The store holds "COM", the byte B2 and ".ini": in code page 1252 a superscript two,
        # which Windows takes for a device (Wine 8 does not, and would write such a file).
        launcher = self.place_launcher(source=SUPERSCRIPT_LANGUAGE_NAME)
        env, report = self.probe_env()
        run = run_launcher(launcher, self.display, dict(env, **CODE_PAGE_1252))
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [EXTRACT_FAILED[LANGUAGE_NAME]])
        self.assertFalse(report.exists(), "the main program was not started")
        self.assertEqual(self.new_work_folders(), [])


class ExactPaths(LauncherTestCase):
    """Under code page 1252 the ANSI calls would read "Łaunch" as "Launch" and "Temp Ł" as
    "Temp L": other folders, which here exist and hold a launcher of their own."""

    def test_launcher_folder_is_never_its_best_fit_neighbour(self):
        # The launcher runs from its short path; below the folder that the code page cannot
        # hold, the folders on the way take their short forms too ("Downloads" is "DOWN~NTG").
        cases = [("\u0141aunch", "Launch"), ("\u0141ukasz/Downloads", "Lukasz/Downloads")]
        for folder, neighbour_folder in cases:
            with self.subTest(folder=folder):
                exact = self.place_launcher(folder=self.dir / folder)
                neighbour = self.place_launcher(folder=self.dir / neighbour_folder)
                env, report = self.probe_env()
                env.update(CODE_PAGE_1252)
                run = run_launcher(exact, self.display, env)
                self.assertEqual((run.returncode, run.messages), (0, []))
                command_line = read_report(report)["command_line"]
                launcher_folder = command_line.split(" ", 1)[1]
                self.assertNotEqual(launcher_folder, to_windows(neighbour.parent) + "\\")
                self.assertTrue(launcher_folder.endswith("\\"), launcher_folder)
                self.assertEqual(to_unix_path(launcher_folder, env), exact.parent, launcher_folder)
                self.assertEqual(self.new_work_folders(), [])

    def test_work_folder_is_never_made_in_the_best_fit_neighbour(self):
        exact = self.dir / "Temp \u0141"
        neighbour = self.dir / "Temp L"
        exact.mkdir()
        neighbour.mkdir()
        launcher = self.place_launcher()
        release = self.dir / "release"
        env, report = self.probe_env(wait_for=to_windows(release))
        env.update(CODE_PAGE_1252)
        seen = {}

        def look(moment):
            seen[moment] = (len(work_folders(exact)), sorted(neighbour.iterdir()))

        def look_while_it_runs():
            try:
                if wait_for(report.exists, timeout=60):
                    look("while the main program ran")
            finally:
                release.touch()

        looker = threading.Thread(target=look_while_it_runs)
        looker.start()
        run = run_launcher_with_temp(launcher, self.display, to_windows(exact), env,
                                     at_exit=lambda: look("at the end"))
        looker.join()
        self.assertEqual((run.returncode, run.messages), (0, []))
        work = read_report(report)["current_directory"]
        self.assertEqual(to_unix_path(work, env).parent, exact, work)
        self.assertEqual(seen, {"while the main program ran": (1, []), "at the end": (0, [])},
                         "one work folder in the exact folder, cleaned up, nothing ever in the neighbour")


def to_unix_path(windows_path, env):
    """The Unix path that Wine resolves a Windows path to (short forms included)."""
    done = subprocess.run(["winepath", "-u", windows_path], env={**os.environ, **env, **WINE_ENV},
                          capture_output=True, text=True, check=True, timeout=60)
    return Path(done.stdout.strip().rstrip("/"))


class PrivateWorkFolder(LauncherTestCase):
    def test_nobody_else_can_list_or_open_the_work_folder(self):
        reason = unavailable()
        if reason:
            unavailable_here(reason)
        # A temporary folder that the second user can reach: the suite's own prefix lies in the
        # clone, which may lie below a folder that user cannot pass.
        temp = reachable_folder(FOLDER / ("temp-%s" % self.dir.name))
        self.addCleanup(shutil.rmtree, temp, ignore_errors=True)
        env, report = self.probe_env()
        launcher = self.place_launcher()
        looked = {}

        def as_nobody(*command):
            return subprocess.run([*AS_USER, *command], capture_output=True, timeout=30).returncode

        def look(work):
            looked["mode"] = work.stat().st_mode & 0o777
            looked["list temp"] = as_nobody("ls", str(work.parent))
            looked["list"] = as_nobody("ls", str(work))
            looked["open"] = as_nobody("cat", str(work / "ssleay32.dll"))

        run, seen = run_and_look_inside(self, launcher, env, report, also=look, temp=to_windows(temp))
        self.assertEqual((run.returncode, run.messages), (0, []))
        self.assertEqual(sorted(seen), sorted(PAYLOAD_NAMES))
        self.assertEqual(sorted(work_folders(temp)), [], "nothing is left")
        self.assertEqual(looked["mode"] & 0o007, 0, oct(looked["mode"]))
        self.assertEqual(looked["list temp"], 0, "the temporary folder itself is open to others here")
        self.assertNotEqual(looked["list"], 0, "another user cannot list the work folder")
        self.assertNotEqual(looked["open"], 0, "another user cannot open a file in it")
        granted = read_report(report)["folder_access"].split()
        self.assertTrue(granted, "the folder's security was read back")
        for others in ("S-1-1-0", "S-1-5-32-545"):  # Everyone, Users
            self.assertNotIn(others, granted)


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
        self.assertPayloadCopies(seen)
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
    PREFER_PLANTED = {"WINEDLLOVERRIDES": WINE_DLL_OVERRIDES + ";uxtheme=n,b"}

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
        self.assertEqual(run.messages, [EXTRACT_FAILED["ssleay32.dll"]])
        self.assertFalse(marker.exists(), "the launcher showed its box without loading the planted library")

        launcher = self.place_launcher(folder=folder)
        env, report = self.probe_env()
        env.update(self.PREFER_PLANTED)
        self.assertEqual(run_launcher(launcher, self.display, env).returncode, 0)
        seen = read_report(report)
        self.assertEqual(seen["libeay32"].lower(), (seen["current_directory"] + "\\libeay32.dll").lower())
        self.assertFalse(marker.exists())
        self.assertTrue(planted.exists())


if __name__ == "__main__":
    unittest.main()
