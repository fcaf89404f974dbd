"""What a run leaves behind: nothing after a complete run, and exactly what it could not take
away otherwise."""
import os
import time
import unittest
from pathlib import Path

from harness import PAYLOAD_NAMES, LauncherTestCase, read_report, run_launcher, to_unix, to_windows

INVALID_MAIN_PROGRAM_LAUNCHER = Path(os.environ["LAUNCHER_INVALID_MAIN_PROGRAM"])


def wait_for(condition, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class CleanUp(LauncherTestCase):
    def run_probe(self, at_exit=None, **probe):
        env, report = self.probe_env(**probe)
        run = run_launcher(self.place_launcher(), self.display, env, at_exit=at_exit)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [])
        return run, to_unix(read_report(report)["current_directory"])

    def test_file_held_past_the_main_programs_end_stays_after_three_attempts(self):
        run, work = self.run_probe(hold="libeay32.dll", hold_ms=4000)
        self.assertGreaterEqual(run.elapsed, 1.5, "three pauses of 500 ms")
        self.assertFolderHolds(work, ["libeay32.dll"])
        self.folders_before.discard(work.name)
        # Let the holder end before the folder is taken away.
        time.sleep(4)

    def test_file_released_during_a_pause_is_deleted_by_the_next_attempt(self):
        run, work = self.run_probe(hold="Quorvane.exe", hold_ms=700)
        self.assertGreaterEqual(run.elapsed, 0.5, "at least one pause")
        self.assertFalse(work.exists())

    def test_clean_up_begins_when_the_main_program_itself_ends(self):
        marker = self.dir / "outliving-process-ended"
        at_exit = {}

        def look():
            at_exit["marker"] = marker.exists()

        _, work = self.run_probe(at_exit=look, spawn_ms=6000, marker=to_windows(marker))
        self.assertFalse(at_exit["marker"], "the launcher did not wait for the other process")
        self.assertFalse(work.exists())
        self.assertTrue(wait_for(marker.exists, timeout=30), "the other process ran on")

    def test_files_and_folders_left_by_the_main_program_stay(self):
        _, work = self.run_probe(litter=1)
        self.assertFolderHolds(work, ["probe-extra-folder", "probe-extra.txt"])

    def test_a_file_the_main_program_deleted_costs_nothing(self):
        _, work = self.run_probe(delete="ssleay32.dll")
        self.assertFalse(work.exists())


class MainProgramThatCannotStart(LauncherTestCase):
    def test_run_ends_at_once_and_leaves_the_files_and_the_folder(self):
        launcher = self.place_launcher(source=INVALID_MAIN_PROGRAM_LAUNCHER)
        run = run_launcher(launcher, self.display)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [])
        new = self.new_work_folders()
        self.assertEqual(len(new), 1)
        self.assertFolderHolds(self.temp_dir / new[0], PAYLOAD_NAMES)
        self.assertPayloadCopies(self.temp_dir / new[0], [n for n in PAYLOAD_NAMES if n != "Quorvane.exe"])


if __name__ == "__main__":
    unittest.main()
