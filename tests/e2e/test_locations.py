"""Where the launcher lies decides the main program's argument: the launcher folder, as is."""
import os
import unittest

from harness import (START_FAILED, LauncherTestCase, WINEPREFIX, folder_of_length, read_report, run_launcher,
                     to_windows)


class LauncherFolder(LauncherTestCase):
    def run_from(self, launcher, program_argument=None, extra_env=None, encoding="cp1252"):
        env, report = self.probe_env()
        env.update(extra_env or {})
        run = run_launcher(launcher, self.display, env, program=program_argument)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [])
        seen = read_report(report, encoding)
        self.assertEqual(self.new_work_folders(), [])
        return seen["command_line"], seen["current_directory"]

    def test_folder_with_blanks_is_passed_unquoted(self):
        launcher = self.place_launcher(folder=self.dir / "My Portable Tools" / "mail  box")
        command_line, work = self.run_from(launcher)
        self.assertEqual(command_line, work + "\\Quorvane.exe " + to_windows(launcher.parent) + "\\")

    def test_launcher_at_the_root_of_a_drive(self):
        root = self.dir / "drive-root"
        launcher = self.place_launcher(folder=root)
        link = WINEPREFIX / "dosdevices" / "q:"
        if link.is_symlink():
            link.unlink()
        os.symlink(root, link)
        self.addCleanup(link.unlink)
        command_line, work = self.run_from(launcher, program_argument="Q:\\QuorvanePortable.exe")
        self.assertEqual(command_line, work + "\\Quorvane.exe Q:\\")

    def test_launcher_path_of_260_characters_says_it_cannot_start(self):
        name = "QuorvanePortable.exe"
        for length, runs in ((259, True), (260, False), (270, False)):
            with self.subTest(launcher_path_length=length):
                folder = folder_of_length(self.dir, length - 1 - len(name))
                launcher = self.place_launcher(name, folder)
                self.assertEqual(len(to_windows(launcher)), length)
                env, report = self.probe_env()
                run = run_launcher(launcher, self.display, env)
                self.assertEqual(run.returncode, 0)
                messages = [] if runs else [START_FAILED]
                self.assertEqual(run.messages, messages)
                # The caption is the file name, even where the path is too long to be used.
                self.assertEqual(run.captions, ["QuorvanePortable"] * len(messages))
                self.assertEqual(report.exists(), runs)
                self.assertFolderHolds(folder, [name])
                self.assertEqual(self.new_work_folders(), [])

    def test_double_byte_character_with_a_backslash_trail_byte(self):
        # Under code page 936 the character U+4E57 is the bytes 81 5C: its second byte has a
        # backslash's value and must not end the launcher folder.
        chinese = {"LC_ALL": "zh_CN.UTF-8", "LANG": "zh_CN.UTF-8"}
        cases = [
            ("folder name", "\u6570\u636e\u4e57", "QuorvanePortable.exe"),
            ("file name", "\u4e57", "\u4e57\u542f\u52a8.exe"),
        ]
        for label, folder_name, exe_name in cases:
            with self.subTest(label):
                launcher = self.place_launcher(exe_name, self.dir / label.replace(" ", "-") / folder_name)
                command_line, work = self.run_from(launcher, extra_env=chinese, encoding="cp936")
                self.assertEqual(command_line, work + "\\Quorvane.exe " + to_windows(launcher.parent) + "\\")


if __name__ == "__main__":
    unittest.main()
