"""The start of the main program when another process holds its file for a moment, as a virus
scanner or an indexer does with a new program file: the launcher tries again, three attempts in
all, and says so when none succeeds; either way the run leaves nothing."""
import os
import subprocess
import time
import unittest
from pathlib import Path

from harness import (LANGUAGE_NAME, START_FAILED, LauncherTestCase, base_env, pinned, read_report,
                     run_launcher_with_temp, to_windows)

# Its language file is large, so that its write (after the main program's, before the start)
# gives the holder the moment in which to open the main program file.
LARGE_LANGUAGE_FILE = Path(os.environ["LAUNCHER_LARGE_LANGUAGE_FILE"])
HOLDER = Path(os.environ["HOLDER_EXE"])
# A run whose holder opened the file too late (after the language file was written, when the
# start may have been made) tests nothing: it is made again this many times in all. A busy
# machine (the suites side by side, twice as many as cores) can make the holder miss several in a row.
RUNS_FOR_A_CATCH = 8


class Holder:
    """tests/e2e/holder.c: waits for the next work folder in `temp` and holds its main program
    file for `hold_ms` from the moment the launcher has closed it."""

    def __init__(self, test, temp, hold_ms):
        self.marker = test.dir / ("holder-%d.txt" % time.monotonic_ns())
        # With the display: started without one as the first process of a Wine session, the
        # holder left that session unable to show the launcher's box (MessageBox returned at
        # once, showing nothing).
        self.process = subprocess.Popen(
            ["wine", str(HOLDER), to_windows(temp), str(hold_ms), to_windows(self.marker), LANGUAGE_NAME,
             pinned.WORK_FOLDER_NAME_FORM],
            env=base_env(test.display.name), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not self.said().get("ready"):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.process.kill()
                raise AssertionError("the holder never got ready")
            time.sleep(0.02)

    def said(self):
        """What the holder wrote: "ready" once it watches, then its caught=... lines."""
        if not self.marker.exists():
            return {}
        lines = self.marker.read_text().splitlines()
        said = {"ready": "ready" in lines}
        said.update(line.split("=", 1) for line in lines if "=" in line)
        return said

    def outcome(self):
        self.process.wait(timeout=60)
        return self.said()


class HeldMainProgram(LauncherTestCase):
    def run_held(self, hold_ms):
        """Runs the launcher with a temporary folder of its own while the holder holds the main
        program file for `hold_ms`; gives the run, what the holder said and the probe's report
        (None when the main program never ran). Runs again when the holder missed the moment."""
        missed = []
        for attempt in range(1, RUNS_FOR_A_CATCH + 1):
            temp = self.dir / ("temp-%d-%d" % (hold_ms, attempt))
            temp.mkdir()
            launcher = self.place_launcher(folder=self.dir / ("launcher-%d-%d" % (hold_ms, attempt)),
                                           source=LARGE_LANGUAGE_FILE)
            env, report = self.probe_env()
            holder = Holder(self, temp, hold_ms)
            run = run_launcher_with_temp(launcher, self.display, to_windows(temp), env, cwd=launcher.parent)
            held = holder.outcome()
            if held.get("caught") != "yes":
                missed.append(held.get("reason", held))
                continue
            # The holder has ended, and with it its hold: whatever is left now stays.
            self.assertFolderHolds(temp, [])
            self.assertFolderHolds(launcher.parent, [launcher.name])
            return run, held, read_report(report) if report.exists() else None
        self.fail("the holder never caught the main program file before its start: %s" % missed)

    def test_a_file_held_for_a_moment_is_started_on_a_later_attempt(self):
        cases = [
            # (label, hold in ms, messages, whether the main program ran)
            ("released before the second attempt", 300, [], True),
            # Attempts at about 0, 0.5 and 1.0 s all meet the file held. The clean-up's three
            # delete attempts, which begin only once the box is closed, outlast the hold.
            ("held through all three attempts", 1500, [START_FAILED], False),
        ]
        for label, hold_ms, messages, started in cases:
            with self.subTest(label):
                run, held, report = self.run_held(hold_ms)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.messages, messages)
                self.assertEqual(run.captions, ["QuorvanePortable"] * len(messages))
                self.assertEqual(report is not None, started, "the main program ran: %s" % held)
                if started:
                    # The large language file reached the main program whole.
                    self.assertEqual(report["language"], "large")
                self.assertEqual(self.new_work_folders(), [])


if __name__ == "__main__":
    unittest.main()
