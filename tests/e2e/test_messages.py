"""The one message box: its text, its caption, and what a stopped run leaves behind."""
import os
import unittest
from pathlib import Path

from harness import LauncherTestCase, run_launcher

# A store without the first library's entry: every run stops at once with its message.
WITHOUT_SSLEAY = Path(os.environ["LAUNCHER_WITHOUT_SSLEAY"])


class MessageBox(LauncherTestCase):
    def test_box_text_and_caption_follow_the_executable_name(self):
        # The caption is the exact file name, also where code page 1252 cannot hold the path
        # ("Ł") and the launcher runs from its short form (under Wine names such as
        # "_UKA~INY\DOWN~NTG\QUOR~NKT.EXE" and "_AUN~E5Z.EXE"): never that short name.
        cases = [
            # (folder, executable, caption)
            ("plain", "QuorvanePortable.exe", "QuorvanePortable"),
            ("blanks", "Renamed Launcher.v2.exe", "Renamed Launcher.v2"),
            ("\u0141ukasz/Downloads", "QuorvanePortable.exe", "QuorvanePortable"),
            ("exe-name", "\u0141auncher.exe", "\u0141auncher"),
        ]
        for folder, exe_name, caption in cases:
            with self.subTest(folder=folder, executable=exe_name):
                launcher = self.place_launcher(exe_name, self.dir / folder, source=WITHOUT_SSLEAY)
                run = run_launcher(launcher, self.display, box_caption=caption)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.messages, ["Failed to extract ssleay32.dll"])
                self.assertEqual(run.captions, [caption], "the box is found by the name without extension")
                # The run stopped at the first file, and its empty work folder went.
                self.assertEqual(self.new_work_folders(), [])


if __name__ == "__main__":
    unittest.main()
