"""Runs as the unprivileged user are what the permission cases take them for: that user's, in
its own temporary folder, with message boxes seen and closed as in any other run (a box that
could not appear would make every "no message" check pass)."""
import os
import unittest
from pathlib import Path

from harness import EXTRACT_FAILED, read_report
from unprivileged import UnprivilegedCase, user_ids

# A store without the first library's entry: every run stops at once with its message.
WITHOUT_SSLEAY = Path(os.environ["LAUNCHER_WITHOUT_SSLEAY"])


class UnprivilegedRuns(UnprivilegedCase):
    def test_a_run_is_that_users_and_leaves_nothing(self):
        launcher = self.place_launcher()
        env, report = self.probe_env()
        run = self.run_as_user(launcher, env)
        self.assertEqual((run.returncode, run.messages), (0, []))
        self.assertEqual(report.stat().st_uid, user_ids()[0], "the main program ran as that user")
        work = read_report(report)["current_directory"]
        self.assertTrue(work.lower().startswith(self.temp_windows.lower()), work)
        self.assertEqual(self.new_work_folders(), [])

    def test_its_message_box_is_seen_and_closed(self):
        launcher = self.place_launcher(source=WITHOUT_SSLEAY)
        run = self.run_as_user(launcher)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [EXTRACT_FAILED["ssleay32.dll"]])
        self.assertEqual(run.captions, ["QuorvanePortable"])


if __name__ == "__main__":
    unittest.main()
