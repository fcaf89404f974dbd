"""The one message box: its text, its caption, and what a stopped run leaves behind."""
import os
import subprocess
import unittest
from pathlib import Path

from harness import ARTIFACTS_DIR, EXTRACT_FAILED, LauncherTestCase, run_launcher, wait_for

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
                self.assertEqual(run.messages, [EXTRACT_FAILED["ssleay32.dll"]])
                self.assertEqual(run.captions, [caption], "the box is found by the name without extension")
                # The run stopped at the first file, and its empty work folder went.
                self.assertEqual(self.new_work_folders(), [])


class MessageBoxAsSeen(LauncherTestCase):
    def test_screenshot_of_the_box(self):
        launcher = self.place_launcher(source=WITHOUT_SSLEAY)
        ARTIFACTS_DIR.mkdir(parents=True, exist_ok=True)
        shot = ARTIFACTS_DIR / "message-box.png"
        if shot.exists():
            shot.unlink()

        def orange(colours):
            return any(r > 200 and 80 < g < 200 and b < 80 for r, g, b in colours)

        def painted(window):
            """Takes a shot of the box; whether it shows the box painted, icon and all."""
            subprocess.run(["import", "-window", window, str(shot)], check=True,
                           env={"DISPLAY": self.display.name, "PATH": os.environ["PATH"]})
            colours = image_colours(shot)
            return orange(colours) and len(colours) > 8

        def screenshot(window):
            # The box paints itself after it shows: shots until one has it all, or the last.
            wait_for(lambda: painted(window), timeout=20)

        run = run_launcher(launcher, self.display, on_box=screenshot)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [EXTRACT_FAILED["ssleay32.dll"]])
        self.assertTrue(shot.exists())
        colours = image_colours(shot)
        self.assertTrue(orange(colours), "the exclamation-mark icon's orange")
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
