"""Nothing beside the launcher, in its store or in a path steers it elsewhere: the language
name stays a plain file name, paths are read exactly, and the work folder is its user's alone."""
import os
import shutil
import subprocess
import unittest
from pathlib import Path

from harness import (PAYLOAD_NAMES, LauncherTestCase, read_report, run_and_look_inside, run_launcher,
                     to_unix, to_windows, unavailable_here, work_folders)
from unprivileged import AS_USER, FOLDER, reachable_folder

ESCAPING_LANGUAGE_NAME = Path(os.environ["LAUNCHER_ESCAPING_LANGUAGE_NAME"])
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
        self.assertEqual(run.messages, ["Failed to extract language.ini"])
        self.assertFalse(report.exists(), "the main program was not started")
        self.assertEqual(users_file.read_bytes(), b"the user's own notes")
        self.assertEqual(sorted(p.name for p in self.temp_dir.iterdir()), before,
                         "nothing was written beside the work folder, and the work folder went")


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
        env, report = self.probe_env(stay_ms=1000)
        env.update(CODE_PAGE_1252)
        seen = {}

        def look():
            seen["exact"] = sorted(work_folders(exact))
            seen["neighbour"] = sorted(neighbour.iterdir())

        run = run_launcher(launcher, self.display, env, temp=to_windows(exact), at_exit=look)
        self.assertEqual((run.returncode, run.messages), (0, []))
        work = read_report(report)["current_directory"]
        self.assertEqual(to_unix_path(work, env).parent, exact, work)
        self.assertEqual(seen, {"exact": [], "neighbour": []}, "cleaned up, and nothing ever in the neighbour")


def to_unix_path(windows_path, env):
    """The Unix path that Wine resolves a Windows path to (short forms included)."""
    done = subprocess.run(["winepath", "-u", windows_path], env={**os.environ, **env, "WINEDEBUG": "-all"},
                          capture_output=True, text=True, check=True, timeout=60)
    return Path(done.stdout.strip().rstrip("/"))


class PrivateWorkFolder(LauncherTestCase):
    def test_nobody_else_can_list_or_open_the_work_folder(self):
        if os.geteuid() != 0:
            unavailable_here("needs root to act as a second user")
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


if __name__ == "__main__":
    unittest.main()
