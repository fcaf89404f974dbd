"""What a run leaves behind: nothing after a complete run, and exactly what it could not take
away otherwise."""
import os
import shutil
import threading
import unittest
from pathlib import Path

from harness import (EXTRACT_FAILED, LANGUAGE_NAME, LAUNCHER, PAYLOAD_NAMES, START_FAILED, LauncherTestCase,
                     read_report, run_launcher, to_unix, to_windows, wait_for)
from unprivileged import UnprivilegedCase

INVALID_MAIN_PROGRAM_LAUNCHER = Path(os.environ["LAUNCHER_INVALID_MAIN_PROGRAM"])
ESCAPING_LANGUAGE_NAME = Path(os.environ["LAUNCHER_ESCAPING_LANGUAGE_NAME"])
MISSING_LIBRARY_LAUNCHER = Path(os.environ["LAUNCHER_MISSING_LIBRARY"])


def work_folder_of(report):
    """The work folder (a Unix path) of the run whose main program wrote `report`."""
    return to_unix(read_report(report)["current_directory"])


class CleanUp(LauncherTestCase):
    def run_probe(self, at_exit=None, **probe):
        env, report = self.probe_env(**probe)
        run = run_launcher(self.place_launcher(), self.display, env, at_exit=at_exit)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [])
        return run, work_folder_of(report)

    def test_file_held_past_the_main_programs_end_stays_after_three_attempts(self):
        # The main program's helper holds the file until the launcher has ended.
        let_go, release = self.dir / "holder-let-go", self.dir / "holder-release"
        left = {}

        def look():
            try:
                left["files"] = sorted(p.name for p in work_folder_of(report).iterdir())
            finally:
                release.touch()

        env, report = self.probe_env(hold="libeay32.dll", hold_ms=0, helper_wait_for=to_windows(release),
                                     marker=to_windows(let_go))
        run = run_launcher(self.place_launcher(), self.display, env, at_exit=look)
        self.assertEqual((run.returncode, run.messages), (0, []))
        self.assertGreaterEqual(run.elapsed, 1.5, "three pauses of 500 ms")
        self.assertEqual(left, {"files": ["libeay32.dll"]})
        work = work_folder_of(report)
        self.folders_before.discard(work.name)
        # Let the holder end before the folder is taken away.
        self.assertTrue(wait_for(let_go.exists, timeout=30), "the holder let go")
        self.assertFolderHolds(work, ["libeay32.dll"])

    def test_file_released_during_a_pause_is_deleted_by_the_next_attempt(self):
        # The hold begins before the main program ends, so the first attempt meets it; it ends
        # 300 ms after the holder has started, which may take a while on a busy machine (suites
        # run side by side): well before the last attempt, a second after the first.
        run, work = self.run_probe(hold="Quorvane.exe", hold_ms=300)
        self.assertGreaterEqual(run.elapsed, 0.5, "at least one pause")
        self.assertFalse(work.exists())

    def test_clean_up_begins_when_the_main_program_itself_ends(self):
        # The other process stays until the launcher has ended.
        marker, release = self.dir / "outliving-process-ended", self.dir / "outliving-process-release"
        at_exit = {}

        def look():
            at_exit["marker"] = marker.exists()
            release.touch()

        _, work = self.run_probe(at_exit=look, spawn_ms=0, helper_wait_for=to_windows(release),
                                 marker=to_windows(marker))
        self.assertFalse(at_exit["marker"], "the launcher did not wait for the other process")
        self.assertFalse(work.exists())
        self.assertTrue(wait_for(marker.exists, timeout=30), "the other process ran on")

    def test_files_and_folders_left_by_the_main_program_stay(self):
        _, work = self.run_probe(litter=1)
        self.assertFolderHolds(work, ["probe-extra-folder", "probe-extra.txt"])

    def test_a_file_the_main_program_deleted_costs_nothing(self):
        _, work = self.run_probe(delete="ssleay32.dll")
        self.assertFalse(work.exists())


class EveryRunEndsClean(LauncherTestCase):
    """Runs that fail or meet a changed world still leave nothing in the temporary folder, and
    say what the user could act on."""

    def test_failed_and_disturbed_runs_leave_nothing(self):
        cases = [
            # (label, launcher, probe settings, done while the main program runs, messages,
            #  files in the work folder while a message is up)
            ("main program cannot be started", INVALID_MAIN_PROGRAM_LAUNCHER, {}, None,
             [START_FAILED], PAYLOAD_NAMES),
            # The system starts it, its loader ends it: said once the files are gone.
            ("main program needs a library no system has", MISSING_LIBRARY_LAUNCHER, {}, None,
             [START_FAILED], []),
            # A status of the program's own, even a crash's, is no failed start.
            ("main program ends with a crash's status", LAUNCHER, {"exit": 0xC0000005}, None, [], None),
            ("main program ends with status 1", LAUNCHER, {"exit": 1}, None, [], None),
            ("language file cannot be written", ESCAPING_LANGUAGE_NAME, {}, None,
             [EXTRACT_FAILED[LANGUAGE_NAME]], PAYLOAD_NAMES[:3]),
            ("main program made a file read-only", LAUNCHER, {"read_only": "libeay32.dll"}, None, [], None),
            ("launcher folder moved meanwhile", LAUNCHER, {}, "move", [], None),
            ("launcher folder deleted meanwhile", LAUNCHER, {}, "delete", [], None),
        ]
        for label, source, probe, meanwhile, messages, at_box in cases:
            with self.subTest(label):
                folder = self.dir / label.replace(" ", "-")
                launcher = self.place_launcher(folder=folder, source=source)
                # The main program waits, while the test disturbs the world, until released.
                release = self.dir / ("release-" + folder.name)
                if meanwhile:
                    probe = dict(probe, wait_for=to_windows(release))
                env, report = self.probe_env(**probe)
                seen = {}

                def look(_window):
                    for name in self.new_work_folders():
                        seen.update({p.name: p.read_bytes() for p in (self.temp_dir / name).iterdir()})

                def disturb():
                    try:
                        if not wait_for(report.exists):
                            return
                        if meanwhile == "move":
                            folder.rename(folder.with_name(folder.name + "-moved"))
                        else:
                            shutil.rmtree(folder)
                    finally:
                        release.touch()

                mover = threading.Thread(target=disturb) if meanwhile else None
                if mover:
                    mover.start()
                run = run_launcher(launcher, self.display, env, on_box=look, cwd=self.dir)
                if mover:
                    mover.join()
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.messages, messages)
                if at_box is not None:
                    self.assertEqual(sorted(seen), sorted(at_box), "the files were there while it said so")
                self.assertEqual(self.new_work_folders(), [], "nothing is left")


class PermissionsAsAUserHasThem(UnprivilegedCase):
    """The same, where file and folder permissions must hold: as an unprivileged user."""

    def test_read_only_file_and_launcher_folder_that_cannot_be_entered(self):
        cases = [
            ("main program made a file read-only", {"read_only": "Quorvane.exe"}, False),
            # The launcher starts by its full path and reads its own path, but cannot go back to
            # its folder at the end: the temporary folder serves instead.
            ("launcher folder cannot be entered", {}, True),
        ]
        for label, probe, locked in cases:
            with self.subTest(label):
                if locked:
                    launcher = self.place_launcher_in_folder_that_cannot_be_entered()
                else:
                    launcher = self.place_launcher(folder=self.dir / "open")
                env, report = self.probe_env(**probe)
                run = self.run_as_user(launcher, env, cwd=self.dir)
                self.assertEqual((run.returncode, run.messages), (0, []))
                self.assertTrue(report.exists(), "the main program ran")
                self.assertEqual(self.new_work_folders(), [], "nothing is left")


if __name__ == "__main__":
    unittest.main()
