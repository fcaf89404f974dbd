"""The one message box: its text, its caption, and what a stopped run leaves behind."""
import os
import unittest
from pathlib import Path

from harness import LauncherTestCase, run_launcher

# A store without the first library's entry: every run stops at once with its message.
WITHOUT_SSLEAY = Path(os.environ["LAUNCHER_WITHOUT_SSLEAY"])


class MessageBox(LauncherTestCase):
    def test_box_text_and_caption_follow_the_executable_name(self):
        for exe_name in ("QuorvanePortable.exe", "Renamed Launcher.v2.exe"):
            with self.subTest(executable=exe_name):
                folder = self.dir / exe_name.replace(" ", "_")
                launcher = self.place_launcher(exe_name, folder, source=WITHOUT_SSLEAY)
                stem = exe_name[: exe_name.rfind(".")]
                run = run_launcher(launcher, self.display)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.messages, ["Failed to extract ssleay32.dll"])
                self.assertEqual(run.captions, [stem], "the box is found by the name without extension")
                # The run stopped at the first file, and its empty work folder went.
                self.assertEqual(self.new_work_folders(), [])


if __name__ == "__main__":
    unittest.main()
