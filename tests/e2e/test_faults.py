"""The launcher under load and killed: what the user sees, what stays on disk, the exit status."""
import subprocess
import threading
import unittest

from harness import (PAYLOAD_NAMES, LauncherTestCase, base_env, find_window, let_wine_go, read_report,
                     run_launcher, to_unix, to_windows, wait_for)


class Load(LauncherTestCase):
    def test_sixteen_launchers_at_once(self):
        launcher = self.place_launcher()
        count = 16
        runs, reports = [None] * count, []
        threads = []
        # Every main program waits until all of them run, so that the runs overlap for sure.
        release = self.dir / "release"
        for i in range(count):
            env, report = self.probe_env(wait_for=to_windows(release))
            reports.append(report)

            def go(i=i, env=env):
                runs[i] = run_launcher(launcher, self.display, env, timeout=300)

            threads.append(threading.Thread(target=go))
        for thread in threads:
            thread.start()
        try:
            self.assertTrue(wait_for(lambda: all(report.exists() for report in reports), timeout=240),
                            "all sixteen main programs run at once")
        finally:
            release.touch()
        for thread in threads:
            thread.join()
        self.assertEqual([run.returncode for run in runs], [0] * count)
        self.assertEqual([run.messages for run in runs], [[]] * count)
        seen = [read_report(report) for report in reports]
        folders = [s["current_directory"] for s in seen]
        self.assertEqual(len(set(folders)), count, "each run has its own work folder")
        for s in seen:
            work = s["current_directory"]
            self.assertEqual(s["command_line"], work + "\\Quorvane.exe " + to_windows(launcher.parent) + "\\")
            self.assertEqual(s["libeay32"].lower(), (work + "\\libeay32.dll").lower())
            self.assertEqual(s["ssleay32"].lower(), (work + "\\ssleay32.dll").lower())
        self.assertEqual(self.new_work_folders(), [], "nothing is left")


class KilledLauncher(LauncherTestCase):
    def test_killed_while_the_main_program_runs(self):
        launcher = self.place_launcher("KilledLauncher.exe")
        release = self.dir / "release"
        env, report = self.probe_env(wait_for=to_windows(release))
        outcome = {}

        def run():
            outcome["run"] = run_launcher(launcher, self.display, env)

        runner = threading.Thread(target=run)
        runner.start()
        try:
            self.assertTrue(wait_for(report.exists, timeout=60), "the main program started")
            killed = subprocess.run(["wine", "taskkill", "/F", "/IM", launcher.name], env=base_env(),
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(killed.returncode, 0, killed.stdout + killed.stderr)
        finally:
            release.touch()  # the main program runs on to its end
        runner.join()
        self.assertEqual(outcome["run"].messages, [])
        self.assertNotIn("wine: Unhandled", outcome["run"].stderr)
        # Once it has ended, the suite's prefix has no process left: a crash dialog would stay
        # until closed, and keep the session up.
        let_wine_go()
        subprocess.run(["wineserver", "-w"], env=base_env(), capture_output=True, timeout=60)
        self.assertIsNone(find_window(self.display.name, "Program Error", timeout=0), "no crash dialog")
        work = to_unix(read_report(report)["current_directory"])
        self.assertFolderHolds(work, PAYLOAD_NAMES)


if __name__ == "__main__":
    unittest.main()
