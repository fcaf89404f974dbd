"""A complete run with the demo payload: extraction, the main program's view, clean-up."""
import re
import unittest

from harness import (PAYLOAD_NAMES, UUID_NAME, WINEDEBUG_MSGBOX, LauncherTestCase, read_report,
                     run_and_look_inside, run_launcher, to_windows)


class CompleteRun(LauncherTestCase):
    def test_extracts_the_payload_byte_for_byte_into_a_fresh_work_folder(self):
        launcher = self.place_launcher()
        env, report = self.probe_env()
        run, seen = run_and_look_inside(self, launcher, env, report)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [])
        self.assertEqual(sorted(seen), sorted(PAYLOAD_NAMES))
        self.assertPayloadCopies(seen)

    def test_main_program_sees_its_command_line_folder_environment_and_libraries(self):
        launcher = self.place_launcher()
        for status in (0, 7):
            with self.subTest(main_program_status=status):
                env, report = self.probe_env(exit=status, echo="from the launcher's environment")
                run = run_launcher(launcher, self.display, env)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.messages, [])
                seen = read_report(report)
                work = seen["current_directory"]
                self.assertEqual(work[:len(self.temp_windows)], self.temp_windows)
                self.assertRegex(work[len(self.temp_windows):], UUID_NAME)
                launcher_folder = to_windows(launcher.parent) + "\\"
                self.assertEqual(seen["command_line"], work + "\\Quorvane.exe " + launcher_folder)
                self.assertEqual(seen["module_path"].lower(), (work + "\\Quorvane.exe").lower())
                self.assertEqual(seen["echo"], "from the launcher's environment")
                self.assertEqual(seen["libeay32"].lower(), (work + "\\libeay32.dll").lower())
                self.assertEqual(seen["ssleay32"].lower(), (work + "\\ssleay32.dll").lower())
                self.assertEqual(seen["language"], "chinese(Simplified)")
                self.assertEqual(self.new_work_folders(), [], "a complete run leaves no folder")

    def test_launcher_sets_the_error_mode_before_it_starts_the_main_program(self):
        # Wine does not pass a process's error mode on to the processes it starts, so the main
        # program cannot show it; Wine's call trace shows what the launcher itself set.
        env, report = self.probe_env()
        env["WINEDEBUG"] = WINEDEBUG_MSGBOX + ",+relay"
        run = run_launcher(self.place_launcher(), self.display, env)
        self.assertEqual(run.returncode, 0)
        self.assertTrue(report.exists())
        start = re.search(r"^(\w+):Call KERNEL32\.CreateProcessA\(", run.stderr, re.M)
        self.assertIsNotNone(start, "the launcher's start of the main program is in the trace")
        thread = start.group(1)
        modes = re.findall(r"^%s:Call KERNEL32\.SetErrorMode\(([0-9a-fA-F]+)\)" % thread,
                           run.stderr[: start.start()], re.M)
        self.assertTrue(modes, "SetErrorMode was called before CreateProcessA")
        self.assertEqual(int(modes[-1], 16) & 0x8001, 0x8001, "SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX")

    def test_two_runs_make_two_folders(self):
        launcher = self.place_launcher()
        folders = []
        for _ in range(2):
            env, report = self.probe_env()
            self.assertEqual(run_launcher(launcher, self.display, env).returncode, 0)
            folders.append(read_report(report)["current_directory"])
        self.assertNotEqual(folders[0], folders[1])


if __name__ == "__main__":
    unittest.main()
